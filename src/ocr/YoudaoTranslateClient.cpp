#include "ocr/YoudaoTranslateClient.h"

#include "core/Log.h"
#include "ocr/HttpExchange.h"
#include "ocr/SecretRedaction.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QTextBoundaryFinder>
#include <QUrlQuery>
#include <QUuid>

YoudaoTranslateClient::YoudaoTranslateClient(QNetworkAccessManager &network, Origins origins)
    : m_network(network), m_origins(std::move(origins))
{
}

// --- Pure pieces ---------------------------------------------------------------

std::optional<QString> YoudaoTranslateClient::youdaoLanguageCode(const std::optional<QString> &identifier)
{
    if (!identifier || identifier->isEmpty())
        return std::nullopt;
    if (identifier->startsWith(QLatin1String("zh"))) {
        // Youdao tells the two scripts apart; a traditional target must not
        // come back in simplified characters.
        static const QStringList traditional{QStringLiteral("zh-Hant"), QStringLiteral("zh-TW"),
                                             QStringLiteral("zh-HK"), QStringLiteral("zh-MO")};
        for (const QString &prefix : traditional)
            if (identifier->startsWith(prefix, Qt::CaseInsensitive))
                return QStringLiteral("zh-CHT");
        return QStringLiteral("zh-CHS");
    }
    const QString part = identifier->section(QLatin1Char('-'), 0, 0);
    if (part.isEmpty())
        return std::nullopt;
    return part;
}

bool YoudaoTranslateClient::isSingleWord(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || trimmed.size() > 40)
        return false;
    for (QChar c : trimmed) {
        const char16_t u = c.unicode();
        const bool letter = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
        if (!letter && u != '-' && u != '\'')
            return false;
    }
    return true;
}

namespace {
// The text cut into user-perceived characters (grapheme clusters).
QStringList graphemes(const QString &text)
{
    QStringList out;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    for (qsizetype next = finder.toNextBoundary(); next != -1; next = finder.toNextBoundary()) {
        if (next > start)
            out << text.mid(start, next - start);
        start = next;
    }
    return out;
}
} // namespace

QString YoudaoTranslateClient::signInput(const QString &text)
{
    const QStringList chars = graphemes(text);
    if (chars.size() <= 20)
        return text;
    return chars.mid(0, 10).join(QString()) + QString::number(chars.size()) + chars.mid(chars.size() - 10).join(QString());
}

QString YoudaoTranslateClient::sign(const QString &appKey, const QString &text, const QString &salt,
                                    const QString &curtime, const QString &appSecret)
{
    const QByteArray input = (appKey + signInput(text) + salt + curtime + appSecret).toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(input, QCryptographicHash::Sha256).toHex());
}

QByteArray YoudaoTranslateClient::formEncode(const QList<QPair<QString, QString>> &fields)
{
    QByteArray out;
    for (const auto &[name, value] : fields) {
        if (!out.isEmpty())
            out += '&';
        out += name.toUtf8();
        out += '=';
        // Letters, marks and digits stay readable (CJK text included); every
        // other character, "&", "=" and "+" among them, is escaped, so a
        // value can never add or replace a field.
        for (char32_t cp : value.toUcs4()) {
            const QString ch = QString::fromUcs4(&cp, 1);
            const QChar::Category category = QChar::category(cp);
            const bool keep = QChar::isLetter(cp) || QChar::isMark(cp) || category == QChar::Number_DecimalDigit
                || cp == U'-' || cp == U'.' || cp == U'_' || cp == U'~';
            if (keep) {
                out += ch.toUtf8();
            } else {
                for (unsigned char byte : ch.toUtf8())
                    out += '%' + QByteArray::number(byte, 16).rightJustified(2, '0').toUpper();
            }
        }
    }
    return out;
}

namespace {
bool stringArray(const QJsonValue &value, QStringList *out)
{
    if (!value.isArray())
        return false;
    QStringList list;
    for (const QJsonValue &item : value.toArray()) {
        if (!item.isString())
            return false;
        list << item.toString();
    }
    *out = list;
    return true;
}

std::optional<QString> stringField(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    return value.isString() ? std::optional<QString>(value.toString()) : std::nullopt;
}
} // namespace

Expected<YoudaoTranslateClient::DictionaryResult, AIFailure>
YoudaoTranslateClient::parseTranslateReply(const QByteArray &body)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError)
        return unexpected(AIFailure::transport(QStringLiteral("有道翻译返回的内容无法解析（%1）").arg(error.errorString())));
    if (!doc.isObject())
        return unexpected(AIFailure(AIServiceError::invalidResponse()));
    const QJsonObject root = doc.object();
    const QJsonValue code = root.value(QStringLiteral("errorCode"));
    if (!code.isString())
        return unexpected(AIFailure(AIServiceError::invalidResponse()));
    if (code.toString() != QLatin1String("0")) {
        const QString shown = code.toString().left(32);
        qCCritical(lcAI, "Youdao translate failed, errorCode %s", qUtf8Printable(shown));
        return unexpected(AIFailure(AIServiceError::youdaoFailed(shown)));
    }
    QStringList lines;
    if (!stringArray(root.value(QStringLiteral("translation")), &lines) || lines.isEmpty())
        return unexpected(AIFailure(AIServiceError::invalidResponse()));
    DictionaryResult result;
    result.translation = lines.join(QLatin1Char('\n'));
    const QJsonValue basic = root.value(QStringLiteral("basic"));
    if (basic.isObject()) {
        const QJsonObject b = basic.toObject();
        result.ukPhonetic = stringField(b, QStringLiteral("uk-phonetic"));
        result.usPhonetic = stringField(b, QStringLiteral("us-phonetic"));
        result.phonetic = stringField(b, QStringLiteral("phonetic"));
        stringArray(b.value(QStringLiteral("explains")), &result.explains);
    }
    const QJsonValue web = root.value(QStringLiteral("web"));
    if (web.isArray()) {
        const QJsonArray items = web.toArray();
        for (qsizetype i = 0; i < std::min<qsizetype>(3, items.size()); ++i) {
            if (!items.at(i).isObject())
                continue;
            const QJsonObject item = items.at(i).toObject();
            QStringList values;
            const std::optional<QString> key = stringField(item, QStringLiteral("key"));
            if (key && stringArray(item.value(QStringLiteral("value")), &values) && !values.isEmpty())
                result.webPhrases << Phrase{*key, values.join(QStringLiteral("；"))};
        }
    }
    return result;
}

std::optional<YoudaoTranslateClient::DictionaryResult> YoudaoTranslateClient::parseDictionaryReply(const QByteArray &body)
{
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    if (!doc.isObject())
        return std::nullopt;
    const QJsonObject root = doc.object();
    DictionaryResult entry;

    const QJsonValue ec = root.value(QStringLiteral("ec"));
    if (ec.isObject()) {
        QJsonValue word = ec.toObject().value(QStringLiteral("word"));
        if (word.isArray())
            word = word.toArray().isEmpty() ? QJsonValue() : word.toArray().first();
        if (word.isObject()) {
            const QJsonObject w = word.toObject();
            entry.ukPhonetic = stringField(w, QStringLiteral("ukphone"));
            entry.usPhonetic = stringField(w, QStringLiteral("usphone"));
            entry.phonetic = stringField(w, QStringLiteral("phone"));
            const QJsonValue trs = w.value(QStringLiteral("trs"));
            if (trs.isArray()) {
                for (const QJsonValue &element : trs.toArray()) {
                    const QJsonValue tr = element.toObject().value(QStringLiteral("tr"));
                    if (!tr.isArray() || tr.toArray().isEmpty() || !tr.toArray().first().isObject())
                        continue;
                    const QJsonValue l = tr.toArray().first().toObject().value(QStringLiteral("l"));
                    if (!l.isObject() || !l.toObject().value(QStringLiteral("i")).isArray())
                        continue;
                    QString sense;
                    for (const QJsonValue &part : l.toObject().value(QStringLiteral("i")).toArray())
                        if (part.isString())
                            sense += part.toString();
                    entry.explains << sense;
                }
            }
        }
    }

    const QJsonValue phrs = root.value(QStringLiteral("phrs"));
    if (phrs.isObject() && phrs.toObject().value(QStringLiteral("phrs")).isArray()) {
        const QJsonArray items = phrs.toObject().value(QStringLiteral("phrs")).toArray();
        for (qsizetype i = 0; i < std::min<qsizetype>(3, items.size()); ++i) {
            const QJsonValue phr = items.at(i).toObject().value(QStringLiteral("phr"));
            if (!phr.isObject())
                continue;
            const QJsonValue phrase = phr.toObject()
                                          .value(QStringLiteral("headword")).toObject()
                                          .value(QStringLiteral("l")).toObject()
                                          .value(QStringLiteral("i"));
            const QJsonValue trs = phr.toObject().value(QStringLiteral("trs"));
            if (!phrase.isString() || !trs.isArray() || trs.toArray().isEmpty())
                continue;
            const QJsonValue meaning = trs.toArray().first().toObject()
                                           .value(QStringLiteral("tr")).toObject()
                                           .value(QStringLiteral("l")).toObject()
                                           .value(QStringLiteral("i"));
            if (meaning.isString())
                entry.webPhrases << Phrase{phrase.toString(), meaning.toString()};
        }
    }

    const QJsonValue sentences = root.value(QStringLiteral("blng_sents_part"));
    if (sentences.isObject() && sentences.toObject().value(QStringLiteral("sentence-pair")).isArray()) {
        const QJsonArray pairs = sentences.toObject().value(QStringLiteral("sentence-pair")).toArray();
        for (qsizetype i = 0; i < std::min<qsizetype>(2, pairs.size()); ++i) {
            const QJsonObject pair = pairs.at(i).toObject();
            const auto sentence = stringField(pair, QStringLiteral("sentence"));
            const auto translation = stringField(pair, QStringLiteral("sentence-translation"));
            if (sentence && translation)
                entry.examples << Example{*sentence, *translation};
        }
    }

    if (entry.explains.isEmpty() && entry.examples.isEmpty())
        return std::nullopt;
    return entry;
}

YoudaoTranslateClient::DictionaryResult YoudaoTranslateClient::merge(DictionaryResult translated,
                                                                     const DictionaryResult &entry)
{
    if (entry.ukPhonetic)
        translated.ukPhonetic = entry.ukPhonetic;
    if (entry.usPhonetic)
        translated.usPhonetic = entry.usPhonetic;
    if (entry.phonetic)
        translated.phonetic = entry.phonetic;
    if (!entry.explains.isEmpty())
        translated.explains = entry.explains;
    if (!entry.webPhrases.isEmpty())
        translated.webPhrases = entry.webPhrases;
    translated.examples = entry.examples;
    return translated;
}

QString YoudaoTranslateClient::DictionaryResult::displayText() const
{
    if (explains.isEmpty())
        return translation;
    QStringList sections;
    if (!translation.isEmpty())
        sections << translation;
    QStringList pronunciation;
    if (ukPhonetic && !ukPhonetic->isEmpty())
        pronunciation << QStringLiteral("UK /") + *ukPhonetic + QLatin1Char('/');
    if (usPhonetic && !usPhonetic->isEmpty())
        pronunciation << QStringLiteral("US /") + *usPhonetic + QLatin1Char('/');
    if (pronunciation.isEmpty() && phonetic && !phonetic->isEmpty())
        pronunciation << QLatin1Char('/') + *phonetic + QLatin1Char('/');
    if (!pronunciation.isEmpty())
        sections << pronunciation.join(QStringLiteral("  ·  "));
    sections << explains.join(QLatin1Char('\n'));
    if (!webPhrases.isEmpty()) {
        QStringList lines{QStringLiteral("短语")};
        for (const Phrase &p : webPhrases)
            lines << p.phrase + QStringLiteral(" — ") + p.meaning;
        sections << lines.join(QLatin1Char('\n'));
    }
    if (!examples.isEmpty()) {
        QStringList lines{QStringLiteral("例句")};
        for (const Example &e : examples)
            lines << e.sentence << e.translation;
        sections << lines.join(QLatin1Char('\n'));
    }
    return sections.join(QStringLiteral("\n\n"));
}

QString YoudaoTranslateClient::DictionaryResult::debugDescription() const
{
    auto opt = [](const std::optional<QString> &v) { return v ? QLatin1Char('"') + *v + QLatin1Char('"') : QStringLiteral("nil"); };
    QStringList phrases;
    for (const Phrase &p : webPhrases)
        phrases << QStringLiteral("(phrase: \"%1\", meaning: \"%2\")").arg(p.phrase, p.meaning);
    QStringList pairs;
    for (const Example &e : examples)
        pairs << QStringLiteral("(sentence: \"%1\", translation: \"%2\")").arg(e.sentence, e.translation);
    QStringList senses;
    for (const QString &s : explains)
        senses << QLatin1Char('"') + s + QLatin1Char('"');
    return QStringLiteral("DictionaryResult(translation: \"%1\", ukPhonetic: %2, usPhonetic: %3, phonetic: %4, "
                          "explains: [%5], webPhrases: [%6], examples: [%7])")
        .arg(translation, opt(ukPhonetic), opt(usPhonetic), opt(phonetic), senses.join(QStringLiteral(", ")),
             phrases.join(QStringLiteral(", ")), pairs.join(QStringLiteral(", ")));
}

QUrl YoudaoTranslateClient::dictionaryURL(const QString &word) const
{
    QUrl url(m_origins.dictionary + QLatin1String("/jsonapi"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("q"), QString::fromLatin1(QUrl::toPercentEncoding(word)));
    url.setQuery(query.query(QUrl::FullyEncoded), QUrl::StrictMode);
    return url;
}

// --- Network ---------------------------------------------------------------------

QCoro::Task<Expected<YoudaoTranslateClient::DictionaryResult, AIFailure>>
YoudaoTranslateClient::textCall(QString text, std::optional<QString> source, QString target, QString appKey,
                                QString appSecret) const
{
    const QString key = appKey.trimmed();
    const QString secret = appSecret.trimmed();
    const QString from = source.value_or(QStringLiteral("auto"));
    HttpOutgoing outgoing;
    outgoing.method = "POST";
    outgoing.timeoutMs = timeoutMs;
    outgoing.maxBodyBytes = maxReplyBytes;
    outgoing.headers << qMakePair(QByteArray("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
    if (key.isEmpty() || secret.isEmpty()) {
        // The keyless endpoint: the service expects these callers to look
        // like its own web page.
        outgoing.url = QUrl(m_origins.demo + QLatin1String("/trans"), QUrl::StrictMode);
        outgoing.headers << qMakePair(QByteArray("User-Agent"), QByteArray("Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7)"));
        outgoing.body = formEncode({{QStringLiteral("q"), text}, {QStringLiteral("from"), from}, {QStringLiteral("to"), target}});
    } else {
        const QString salt = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        const QString curtime = QString::number(QDateTime::currentSecsSinceEpoch());
        outgoing.url = QUrl(m_origins.api + QLatin1String("/api"), QUrl::StrictMode);
        outgoing.carriesSecret = true;
        outgoing.body = formEncode({{QStringLiteral("q"), text},
                                {QStringLiteral("from"), from},
                                {QStringLiteral("to"), target},
                                {QStringLiteral("appKey"), key},
                                {QStringLiteral("salt"), salt},
                                {QStringLiteral("sign"), sign(key, text, salt, curtime, secret)},
                                {QStringLiteral("signType"), QStringLiteral("v3")},
                                {QStringLiteral("curtime"), curtime}});
    }
    if (!outgoing.url.isValid() || outgoing.url.host().isEmpty())
        co_return unexpected(AIFailure(AIServiceError::invalidResponse()));

    auto exchange = sendHttp(m_network, outgoing);
    const Expected<HttpResponse, HttpFailure> response = co_await exchange;
    if (!response)
        co_return unexpected(AIFailure::transport(response.error().description));
    if (response->status < 200 || response->status > 299)
        co_return unexpected(AIFailure(AIServiceError::youdaoRequestFailed(response->status)));
    co_return parseTranslateReply(response->body);
}

QCoro::Task<std::optional<YoudaoTranslateClient::DictionaryResult>> YoudaoTranslateClient::lookUp(QString word) const
{
    HttpOutgoing outgoing;
    outgoing.method = "GET";
    outgoing.url = dictionaryURL(word);
    outgoing.timeoutMs = dictionaryTimeoutMs;
    outgoing.maxBodyBytes = maxDictionaryBytes;
    auto exchange = sendHttp(m_network, outgoing);
    const Expected<HttpResponse, HttpFailure> response = co_await exchange;
    if (!response || response->status < 200 || response->status > 299)
        co_return std::nullopt;
    co_return parseDictionaryReply(response->body);
}

QCoro::Task<Expected<YoudaoTranslateClient::DictionaryResult, AIFailure>>
YoudaoTranslateClient::translate(QString text, std::optional<QString> source, QString target, QString appKey,
                                 QString appSecret) const
{
    auto first = textCall(text, source, target, appKey, appSecret);
    Expected<DictionaryResult, AIFailure> result = co_await first;
    if (!result && source && result.error().service
        && result.error().service->kind == AIServiceError::Kind::youdaoFailed
        && result.error().service->code == QLatin1String("102")) {
        qCInfo(lcAI, "Youdao 102 with source=%s, retrying with auto", qUtf8Printable(source->left(16)));
        auto retry = textCall(text, std::nullopt, target, appKey, appSecret);
        result = co_await retry;
    }
    if (!result || !isSingleWord(text))
        co_return result;
    auto lookup = lookUp(text.trimmed());
    const std::optional<DictionaryResult> entry = co_await lookup;
    if (!entry)
        co_return result;
    co_return merge(result.value(), *entry);
}
