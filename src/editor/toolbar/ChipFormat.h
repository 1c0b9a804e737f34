#pragma once
// How the property chips write their values (percentages: ui/PercentText.h).
#include <QString>

namespace ChipFormat {
// Truncated toward zero: 3.9 shows "3".
QString integer(double value);
} // namespace ChipFormat
