#pragma once
// Translation through the Youdao service: the signed text API ("/api"), the
// keyless demo endpoint ("/trans") when the key or the secret is missing, and
// for a single English word the dictionary ("/jsonapi") on top. Stateless:
// the key and the secret come with every call and are never kept. The
// service's origins are given at construction.
#include "core/Expected.h"
#include "ocr/AIServiceError.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <optional>

class QNetworkAccessManager;

class YoudaoTranslateClient
{
public:
    struct Phrase {
        QString phrase;
        QString meaning;
        bool operator==(const Phrase &) const = default;
    };
    struct Example {
        QString sentence;
        QString translation;
        bool operator==(const Example &) const = default;
    };
    struct DictionaryResult {
        QString translation;
        std::optional<QString> ukPhonetic;
        std::optional<QString> usPhonetic;
        std::optional<QString> phonetic;
        QStringList explains;
        QList<Phrase> webPhrases;
        QList<Example> examples;
        // What the result panel shows.
        QString displayText() const;
        // Every field with its value, in order (the harness prints it).
        QString debugDescription() const;
        bool operator==(const DictionaryResult &) const = default;
    };
    struct Origins {
        QString api = QStringLiteral("https://openapi.youdao.com");
        QString demo = QStringLiteral("https://aidemo.youdao.com");
        QString dictionary = QStringLiteral("https://dict.youdao.com");
    };
    static constexpr qint64 maxReplyBytes = 4 * 1024 * 1024;
    static constexpr qint64 maxDictionaryBytes = 1024 * 1024;
    static constexpr int timeoutMs = 60000;
    static constexpr int dictionaryTimeoutMs = 5000;

    YoudaoTranslateClient(QNetworkAccessManager &network, Origins origins);

    // `source` absent means "auto".
    QCoro::Task<Expected<DictionaryResult, AIFailure>> translate(QString text, std::optional<QString> source,
                                                                 QString target, QString appKey,
                                                                 QString appSecret) const;

    // --- Pure pieces ---------------------------------------------------------
    static std::optional<QString> youdaoLanguageCode(const std::optional<QString> &identifier);
    static bool isSingleWord(const QString &text);
    // Counting user-perceived characters: whole up to 20, else the first 10,
    // the count and the last 10.
    static QString signInput(const QString &text);
    static QString sign(const QString &appKey, const QString &text, const QString &salt, const QString &curtime,
                        const QString &appSecret);
    // name=value joined by "&", values percent-encoded except letters, marks,
    // digits and "-._~".
    static QByteArray formEncode(const QList<QPair<QString, QString>> &fields);
    // The reply of "/api" and "/trans" with a 2xx status.
    static Expected<DictionaryResult, AIFailure> parseTranslateReply(const QByteArray &body);
    // The dictionary's 2xx body; an entry only with a sense or an example.
    static std::optional<DictionaryResult> parseDictionaryReply(const QByteArray &body);
    static DictionaryResult merge(DictionaryResult translated, const DictionaryResult &entry);
    QUrl dictionaryURL(const QString &word) const;

private:
    QCoro::Task<Expected<DictionaryResult, AIFailure>> textCall(QString text, std::optional<QString> source,
                                                                QString target, QString appKey,
                                                                QString appSecret) const;
    QCoro::Task<std::optional<DictionaryResult>> lookUp(QString word) const;

    QNetworkAccessManager &m_network;
    Origins m_origins;
};
