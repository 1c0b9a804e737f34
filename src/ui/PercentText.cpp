#include "ui/PercentText.h"

#include <algorithm>
#include <cmath>

QString percentText(double fraction)
{
    if (!std::isfinite(fraction))
        return QStringLiteral("0%");
    // Clamped first: a hand-edited file may hold a number no integer holds.
    return QString::number(qint64(std::llround(std::clamp(fraction, -1e12, 1e12) * 100))) + QLatin1Char('%');
}
