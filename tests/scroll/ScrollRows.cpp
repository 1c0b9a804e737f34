#include "ScrollRows.h"

#include <cmath>

namespace scrollrows {

QColor rowColour(int index)
{
    return QColor::fromHsvF(float((37 * index) % 100) / 100.0f, 0.35f, 0.95f);
}

int rowFromPixel(QRgb pixel)
{
    const QColor c = QColor::fromRgb(pixel);
    if (c.hsvSaturationF() < 0.25f || c.valueF() < 0.85f)
        return -1;
    const double h = c.hsvHueF();
    int best = -1;
    double bestDistance = 1;
    for (int i = 0; i < 100; ++i) {
        double d = std::abs(h - double((37 * i) % 100) / 100.0);
        d = std::min(d, 1 - d);
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return bestDistance < 0.004 ? best : -1;
}

QList<Run> runsDownColumn(const QImage &image, int x)
{
    QList<Run> runs;
    for (int y = 0; y < image.height(); ++y) {
        const int index = rowFromPixel(image.pixel(x, y));
        if (!runs.isEmpty() && runs.last().index == index)
            ++runs.last().length;
        else
            runs.append({index, 1});
    }
    return runs;
}

QString checkSequence(const QList<Run> &runs, int rowPixels)
{
    if (runs.size() < 3)
        return QStringLiteral("only %1 runs").arg(runs.size());
    for (qsizetype i = 0; i < runs.size(); ++i) {
        if (runs[i].index < 0)
            return QStringLiteral("unknown colour in run %1").arg(i);
        if (i > 0 && runs[i].index != runs[i - 1].index + 1)
            return QStringLiteral("row %1 follows row %2").arg(runs[i].index).arg(runs[i - 1].index);
        if (i > 0 && i + 1 < runs.size() && std::abs(runs[i].length - rowPixels) > 1)
            return QStringLiteral("row %1 is %2 px high").arg(runs[i].index).arg(runs[i].length);
    }
    return {};
}

} // namespace scrollrows
