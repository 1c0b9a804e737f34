#pragma once
// How the property chips write their values.
#include <QString>

namespace ChipFormat {
// Truncated toward zero: 3.9 shows "3".
QString integer(double value);
// Nearest whole percent: 0.29 shows "29%", 0.456 "46%".
QString percent(double value);
} // namespace ChipFormat
