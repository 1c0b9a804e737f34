#include "ocr/AIChatClient.h"

#include "core/Log.h"
#include "ocr/HttpExchange.h"
#include "ocr/SecretRedaction.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QStringDecoder>

AIChatClient::AIChatClient(QNetworkAccessManager &network, Origins origins)
    : m_network(network), m_origins(std::move(origins))
{
}

QString AIChatClient::endpoint(const QString &baseURL)
{
    QString base = baseURL;
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    if (base.endsWith(QLatin1String("/chat/completions")))
        return base;
    if (base.endsWith(QLatin1String("/v1")))
        return base + QLatin1String("/chat/completions");
    return base + QLatin1String("/v1/chat/completions");
}

std::optional<QString> AIChatClient::baseURLProblem(const QString &baseURL)
{
    const QString trimmed = baseURL.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    const QUrl url(trimmed, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    const QString host = url.host();
    if (!url.isValid() || host.isEmpty())
        return QStringLiteral("自定义 API 地址无效：需要完整的地址，例如 https://example.com/v1");
    if (scheme == QLatin1String("https"))
        return std::nullopt;
    if (scheme == QLatin1String("http")) {
        // Plain http would send the key in the clear: only to this machine.
        if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
            return std::nullopt;
        const QHostAddress address(host);
        if (!address.isNull() && address.isLoopback())
            return std::nullopt;
        return QStringLiteral("自定义 API 地址必须使用 https（http 仅限本机地址）");
    }
    return QStringLiteral("自定义 API 地址必须使用 https（http 仅限本机地址）");
}

bool AIChatClient::isOpenAIHost(const QString &baseURL) const
{
    const QString builtIn = QUrl(m_origins.openAI).host();
    const QString host = QUrl(baseURL.trimmed()).host();
    return !builtIn.isEmpty() && host.compare(builtIn, Qt::CaseInsensitive) == 0;
}

Expected<AIChatClient::WireRequest, AIFailure> AIChatClient::wireRequest(const Request &request) const
{
    const QString model = request.config.model.trimmed();
    const QString key = request.apiKey.trimmed();
    const QString customBase = request.customBaseURL.trimmed();
    const AIProvider provider = request.config.provider;
    if (provider == AIProvider::none || key.isEmpty() || model.isEmpty())
        return unexpected(AIFailure(AIServiceError::notConfigured()));

    WireRequest wire;
    wire.headers << qMakePair(QByteArray("Content-Type"), QByteArray("application/json"));
    if (provider == AIProvider::claude) {
        wire.url = QUrl(m_origins.anthropic + QLatin1String("/v1/messages"));
        wire.headers << qMakePair(QByteArray("x-api-key"), key.toUtf8())
                     << qMakePair(QByteArray("anthropic-version"), QByteArray("2023-06-01"));
        QJsonObject body{{QStringLiteral("model"), model},
                         {QStringLiteral("max_tokens"), 4096},
                         {QStringLiteral("system"), request.systemPrompt},
                         {QStringLiteral("messages"),
                          QJsonArray{QJsonObject{{QStringLiteral("role"), QStringLiteral("user")},
                                                 {QStringLiteral("content"), request.userInput}}}}};
        wire.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
        return wire;
    }

    QString base = m_origins.openAI;
    if (provider == AIProvider::custom) {
        if (customBase.isEmpty())
            return unexpected(AIFailure(AIServiceError::notConfigured()));
        // Refused before the key goes anywhere.
        if (const auto problem = baseURLProblem(customBase))
            return unexpected(AIFailure::transport(*problem));
        base = customBase;
    }
    wire.url = QUrl(endpoint(base), QUrl::StrictMode);
    if (!wire.url.isValid() || wire.url.host().isEmpty())
        return unexpected(AIFailure(AIServiceError::invalidResponse()));
    wire.headers << qMakePair(QByteArray("Authorization"), QByteArray("Bearer ") + key.toUtf8());
    QJsonObject body{{QStringLiteral("model"), model},
                     {QStringLiteral("messages"),
                      QJsonArray{QJsonObject{{QStringLiteral("role"), QStringLiteral("system")},
                                             {QStringLiteral("content"), request.systemPrompt}},
                                 QJsonObject{{QStringLiteral("role"), QStringLiteral("user")},
                                             {QStringLiteral("content"), request.userInput}}}}};
    // Compatible services that think before answering are asked not to: a
    // translation needs no reasoning and would only get slower.
    if (!isOpenAIHost(base)) {
        body.insert(QStringLiteral("enable_thinking"), false);
        body.insert(QStringLiteral("thinking"), QJsonObject{{QStringLiteral("type"), QStringLiteral("disabled")}});
    }
    wire.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    return wire;
}

namespace {
Expected<QJsonObject, AIFailure> parseObject(const QByteArray &body)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError)
        return unexpected(AIFailure::transport(QStringLiteral("AI 服务返回的内容无法解析（%1）").arg(error.errorString())));
    if (!doc.isObject())
        return unexpected(AIFailure(AIServiceError::invalidResponse()));
    return doc.object();
}
} // namespace

Expected<QString, AIFailure> AIChatClient::parseOpenAIReply(const QByteArray &body)
{
    auto object = parseObject(body);
    if (!object)
        return unexpected(object.error());
    const QJsonValue choices = object->value(QStringLiteral("choices"));
    if (!choices.isArray() || choices.toArray().isEmpty() || !choices.toArray().first().isObject())
        return unexpected(AIFailure(AIServiceError::invalidResponse()));
    const QJsonValue message = choices.toArray().first().toObject().value(QStringLiteral("message"));
    if (!message.isObject())
        return unexpected(AIFailure(AIServiceError::invalidResponse()));
    const QJsonValue content = message.toObject().value(QStringLiteral("content"));
    if (!content.isString())
        return unexpected(AIFailure(AIServiceError::invalidResponse()));
    return content.toString().trimmed();
}

Expected<QString, AIFailure> AIChatClient::parseAnthropicReply(const QByteArray &body)
{
    auto object = parseObject(body);
    if (!object)
        return unexpected(object.error());
    const QJsonValue content = object->value(QStringLiteral("content"));
    if (!content.isArray() || content.toArray().isEmpty() || !content.toArray().first().isObject())
        return unexpected(AIFailure(AIServiceError::invalidResponse()));
    const QJsonValue text = content.toArray().first().toObject().value(QStringLiteral("text"));
    if (!text.isString())
        return unexpected(AIFailure(AIServiceError::invalidResponse()));
    return text.toString().trimmed();
}

std::optional<QString> AIChatClient::errorBodyMessage(const QByteArray &body)
{
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    if (!doc.isObject())
        return std::nullopt;
    const QJsonObject object = doc.object();
    const QJsonValue error = object.value(QStringLiteral("error"));
    if (error.isObject() && error.toObject().value(QStringLiteral("message")).isString())
        return error.toObject().value(QStringLiteral("message")).toString();
    if (object.value(QStringLiteral("detail")).isString())
        return object.value(QStringLiteral("detail")).toString();
    return std::nullopt;
}

QCoro::Task<Expected<QString, AIFailure>> AIChatClient::send(Request request) const
{
    const Expected<WireRequest, AIFailure> wire = wireRequest(request);
    if (!wire)
        co_return unexpected(wire.error());

    HttpOutgoing outgoing;
    outgoing.method = "POST";
    outgoing.url = wire->url;
    outgoing.headers = wire->headers;
    outgoing.body = wire->body;
    outgoing.timeoutMs = timeoutMs;
    outgoing.maxBodyBytes = maxReplyBytes;
    outgoing.carriesSecret = true;
    auto exchange = sendHttp(m_network, outgoing);
    const Expected<HttpResponse, HttpFailure> response = co_await exchange;
    if (!response)
        co_return unexpected(AIFailure::transport(response.error().description));
    if (response->status < 0)
        co_return unexpected(AIFailure(AIServiceError::invalidResponse()));
    if (response->status < 200 || response->status > 299) {
        // The service may quote the key or the text back: only a masked,
        // shortened message reaches the log and the panel.
        const QStringList secrets{request.apiKey};
        QStringDecoder decoder(QStringDecoder::Utf8);
        QString prefix = decoder(response->body.left(500));
        if (decoder.hasError())
            prefix.clear();
        const std::optional<QString> message = errorBodyMessage(response->body);
        const QString detail = redactedServiceText(message.value_or(prefix), secrets, request.userInput, 200);
        qCCritical(lcAI, "AI request failed %d: %s", response->status, qUtf8Printable(detail));
        co_return unexpected(AIFailure(AIServiceError::requestFailed(response->status, detail)));
    }
    if (request.config.provider == AIProvider::claude)
        co_return parseAnthropicReply(response->body);
    co_return parseOpenAIReply(response->body);
}
