#include "editor/toolbar/ChipFormat.h"

#include <cmath>

namespace ChipFormat {

QString integer(double value)
{
    if (!std::isfinite(value))
        return QStringLiteral("0");
    return QString::number(static_cast<long long>(std::trunc(value)));
}

} // namespace ChipFormat
