#pragma once
// The striped documents of the end-to-end scroll tests: row i is filled with
// the pale colour of hue ((37·i) mod 100) / 100, so a row's index can be read
// back from any of its pixels, and carries the label "ROW iii".
#include <QColor>
#include <QImage>
#include <QList>
#include <QString>

namespace scrollrows {

QColor rowColour(int index);
// The index (0..99) whose colour this pixel has; -1 when it has none.
int rowFromPixel(QRgb pixel);

struct Run {
    int index;
    int length;
};
// The row indices met going down column `x`, one entry per run of pixels.
QList<Run> runsDownColumn(const QImage &image, int x);
// Empty when the runs are consecutive indices, each followed by the next,
// and every run but the first and last is `rowPixels` (±1) long; else what
// is wrong.
QString checkSequence(const QList<Run> &runs, int rowPixels);

} // namespace scrollrows
