#include "ocr/AIServiceError.h"

AIServiceError AIServiceError::requestFailed(qint64 statusCode, const QString &detail)
{
    AIServiceError e = of(Kind::requestFailed);
    e.statusCode = statusCode;
    e.detail = detail;
    return e;
}

AIServiceError AIServiceError::youdaoRequestFailed(qint64 statusCode)
{
    AIServiceError e = requestFailed(statusCode, QString());
    e.fromYoudao = true;
    return e;
}

AIServiceError AIServiceError::youdaoFailed(const QString &code)
{
    AIServiceError e = of(Kind::youdaoFailed);
    e.code = code;
    return e;
}

QString AIServiceError::errorDescription() const
{
    switch (kind) {
    case Kind::requestFailed:
        // A failing Youdao request is Youdao's, not an AI service's.
        if (fromYoudao)
            return QStringLiteral("有道翻译请求失败（HTTP %1）").arg(statusCode);
        if (detail.isEmpty())
            return QStringLiteral("AI 请求失败（HTTP %1）").arg(statusCode);
        return QStringLiteral("AI 请求失败（HTTP %1）：%2").arg(statusCode).arg(detail.left(200));
    case Kind::youdaoFailed:
        if (code == QLatin1String("102"))
            return QStringLiteral("有道翻译失败：不支持的语言类型（错误码 102）");
        if (code == QLatin1String("103"))
            return QStringLiteral("有道翻译失败：文本过长（错误码 103）");
        if (code == QLatin1String("108"))
            return QStringLiteral("有道翻译失败：应用 ID 无效（错误码 108）");
        if (code == QLatin1String("202"))
            return QStringLiteral("有道翻译失败：签名校验失败，请检查应用密钥（错误码 202）");
        if (code == QLatin1String("401"))
            return QStringLiteral("有道翻译失败：账户欠费或体验金用尽（错误码 401）");
        if (code == QLatin1String("411"))
            return QStringLiteral("有道翻译失败：访问频率受限，稍后再试（错误码 411）");
        return QStringLiteral("有道翻译失败（错误码 %1），可在有道智云文档查询含义").arg(code);
    case Kind::notConfigured:
        return QStringLiteral("AI 服务未配置，请在 设置 > AI 中填写提供商 / 模型 / API Key");
    case Kind::invalidResponse: return QStringLiteral("AI 服务返回了无效响应");
    case Kind::systemTranslationUnavailable:
        // No on-device engine translates these languages on Linux.
        return QStringLiteral("系统翻译在此平台不可用，可在 设置 > AI 改用有道或 AI 翻译");
    case Kind::systemTranslationFailed:
        return QStringLiteral("系统翻译失败：语言对不支持或语言包未就绪");
    }
    return {};
}
