#pragma once
// Number and rectangle forms of the developer harness's result lines. Scripts
// compare these texts, so they never depend on the locale: a double prints as
// its shortest text that reads back to the same value, always with a fraction
// digit ("2.0", "1.5"); a rectangle as "(x, y, w, h)" of such numbers.
#include <QRectF>
#include <QString>

QString harnessNumber(double value);
QString harnessRect(const QRectF &rect);
QString harnessBool(bool value);

// True when the process environment holds any "QUORVEL_" variable: the
// harness then owns standard error, and the log keeps out of it.
bool harnessVariablesPresent();
