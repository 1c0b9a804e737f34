#include "editor/ColorSampling.h"

#include <algorithm>
#include <cmath>

namespace ColorSampling {

std::optional<QRgb> samplePixelColor(const QImage &image, double x, double y, double width, double height)
{
    if (image.isNull() || !(width > 0) || !(height > 0))
        return std::nullopt;
    const double fx = image.width() * x / width;
    const double fy = y * image.height() / height;
    if (!std::isfinite(fx) || !std::isfinite(fy))
        return std::nullopt;
    const double col = std::trunc(fx);
    const double row = std::trunc(fy);
    if (col < 0 || row < 0 || col >= image.width() || row >= image.height())
        return std::nullopt;
    const QRgb px = qPremultiply(image.pixel(int(col), int(row)));
    return qRgb(qRed(px), qGreen(px), qBlue(px));
}

QString hexText(QRgb c)
{
    return QString::asprintf("#%02X%02X%02X", qRed(c), qGreen(c), qBlue(c));
}

QString rgbText(QRgb c)
{
    return QStringLiteral("rgb(%1, %2, %3)").arg(qRed(c)).arg(qGreen(c)).arg(qBlue(c));
}

QRgb rgb8(double red, double green, double blue)
{
    auto channel = [](double v) {
        if (!(v > 0)) // also NaN
            return 0;
        return int(std::round(std::min(v, 1.0) * 255.0));
    };
    return qRgb(channel(red), channel(green), channel(blue));
}

} // namespace ColorSampling
