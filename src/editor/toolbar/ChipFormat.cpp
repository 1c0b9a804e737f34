#include "editor/toolbar/ChipFormat.h"

#include <cmath>

namespace ChipFormat {

QString integer(double value)
{
    if (!std::isfinite(value))
        return QStringLiteral("0");
    return QString::number(static_cast<long long>(std::trunc(value)));
}

QString percent(double value)
{
    if (!std::isfinite(value))
        return QStringLiteral("0%");
    // Rounded, not truncated: 0.29 * 100 is 28.999... in doubles.
    return QString::number(std::llround(value * 100)) + QLatin1Char('%');
}

} // namespace ChipFormat
