#include "ocr/SecretRedaction.h"

QString redactedServiceText(const QString &text, const QStringList &secrets, const QString &userText, int limit)
{
    QString out = text;
    for (const QString &secret : secrets) {
        const QString trimmed = secret.trimmed();
        if (!trimmed.isEmpty())
            out.replace(trimmed, QStringLiteral("***"));
    }
    if (userText.trimmed().size() >= 4)
        out.replace(userText.trimmed(), QStringLiteral("***"));
    return out.left(limit);
}
