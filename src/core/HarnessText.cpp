#include "core/HarnessText.h"

#include <QProcessEnvironment>

#include <charconv>
#include <cmath>

QString harnessNumber(double value)
{
    char buffer[64];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (ec != std::errc())
        return QStringLiteral("nan");
    QString text = QString::fromLatin1(buffer, int(end - buffer));
    // Integral values and plain numbers get their fraction digit; exponent
    // forms, infinities and NaN already read as doubles.
    if (std::isfinite(value) && !text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QStringLiteral(".0");
    return text;
}

QString harnessRect(const QRectF &rect)
{
    return QStringLiteral("(%1, %2, %3, %4)")
        .arg(harnessNumber(rect.x()), harnessNumber(rect.y()), harnessNumber(rect.width()),
             harnessNumber(rect.height()));
}

QString harnessBool(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

bool harnessVariablesPresent()
{
    const QStringList keys = QProcessEnvironment::systemEnvironment().keys();
    for (const QString &key : keys) {
        if (key.startsWith(QLatin1String("QUORVEL_")))
            return true;
    }
    return false;
}
