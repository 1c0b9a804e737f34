#pragma once
// How the app writes a fraction as a percentage, everywhere it shows one
// (chips, quick picks, settings rows), so one stored value reads the same.
#include <QString>

// The nearest whole percent and "%": 0.29 gives "29%" (0.29 × 100 is
// 28.999... in doubles, which truncation would show as 28), 0.456 "46%".
// Anything not a finite number gives "0%".
QString percentText(double fraction);
