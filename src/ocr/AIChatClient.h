#pragma once
// Sends one system prompt and one user text to a chat service and returns the
// reply text: the OpenAI-compatible chat-completions dialect (the built-in
// OpenAI origin, or the user's own base URL) and the Anthropic Messages
// dialect. One request per call: no streaming, no retry, no history. The
// built-in origins are given at construction (the app passes the public
// ones; tests a server on 127.0.0.1). The key comes with each call.
#include "core/AppSettings.h"
#include "core/Expected.h"
#include "ocr/AIServiceError.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

class QNetworkAccessManager;

class AIChatClient
{
public:
    struct Request {
        AIScenarioConfig config;
        QString systemPrompt;
        QString userInput;
        QString apiKey;
        QString customBaseURL;
    };
    struct Origins {
        QString openAI = QStringLiteral("https://api.openai.com");
        QString anthropic = QStringLiteral("https://api.anthropic.com");
    };
    // The request put on the wire (pure; what tests and the fuzz seeds check).
    struct WireRequest {
        QUrl url;
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;
    };
    // Largest reply body accepted.
    static constexpr qint64 maxReplyBytes = 4 * 1024 * 1024;
    static constexpr int timeoutMs = 60000;

    AIChatClient(QNetworkAccessManager &network, Origins origins);

    QCoro::Task<Expected<QString, AIFailure>> send(Request request) const;

    // --- Pure pieces ---------------------------------------------------------
    // Trailing "/" removed; "/chat/completions" kept, "/v1" gets
    // "/chat/completions", anything else "/v1/chat/completions".
    static QString endpoint(const QString &baseURL);
    // A base URL the user typed must be https, or http to this machine only
    // (127.0.0.0/8, ::1, localhost); an empty text means valid. Returns the
    // Chinese reason when refused.
    static std::optional<QString> baseURLProblem(const QString &baseURL);
    // Whether the base URL's host is the built-in OpenAI host (parsed host,
    // case-insensitive).
    bool isOpenAIHost(const QString &baseURL) const;
    // Trims model, key and base URL; notConfigured / invalidResponse / the
    // refused-URL text when the request cannot be sent.
    Expected<WireRequest, AIFailure> wireRequest(const Request &request) const;
    // The reply text of a 2xx body, trimmed.
    static Expected<QString, AIFailure> parseOpenAIReply(const QByteArray &body);
    static Expected<QString, AIFailure> parseAnthropicReply(const QByteArray &body);
    // "error.message", else "detail", else nothing.
    static std::optional<QString> errorBodyMessage(const QByteArray &body);

private:
    QNetworkAccessManager &m_network;
    Origins m_origins;
};
