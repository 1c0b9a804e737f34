#pragma once
// The errors of recognition's translation clients (AI chat, Youdao, system
// translation) with every text the panel shows for them. A failed call
// yields AIFailure: one of our own AIServiceError cases, or a transport or
// JSON error described by its own text.
#include <QString>
#include <optional>

struct AIServiceError {
    enum class Kind {
        requestFailed,               // statusCode, detail (fromYoudao words it as Youdao's)
        youdaoFailed,                // code
        notConfigured,
        invalidResponse,
        systemTranslationUnavailable,
        systemTranslationFailed,
    };
    Kind kind = Kind::invalidResponse;
    qint64 statusCode = 0;
    QString detail;
    QString code;
    bool fromYoudao = false;

    static AIServiceError of(Kind kind)
    {
        AIServiceError e;
        e.kind = kind;
        return e;
    }
    static AIServiceError requestFailed(qint64 statusCode, const QString &detail);
    static AIServiceError youdaoRequestFailed(qint64 statusCode);
    static AIServiceError youdaoFailed(const QString &code);
    static AIServiceError notConfigured() { return of(Kind::notConfigured); }
    static AIServiceError invalidResponse() { return of(Kind::invalidResponse); }
    static AIServiceError systemTranslationUnavailable() { return of(Kind::systemTranslationUnavailable); }
    static AIServiceError systemTranslationFailed() { return of(Kind::systemTranslationFailed); }

    // The text shown in the panel.
    QString errorDescription() const;
    bool operator==(const AIServiceError &) const = default;
};

struct AIFailure {
    std::optional<AIServiceError> service;
    // A transport or parse failure: its own description (never a URL, a key
    // or the user's text).
    QString other;

    AIFailure(AIServiceError error) : service(std::move(error)) {}
    static AIFailure transport(const QString &description)
    {
        AIFailure f(AIServiceError{});
        f.service.reset();
        f.other = description;
        return f;
    }
    bool is(AIServiceError::Kind kind) const { return service && service->kind == kind; }
    QString userMessage() const { return service ? service->errorDescription() : other; }
};
