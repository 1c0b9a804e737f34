#pragma once
// Colour of one pixel of a frozen display, and its two clipboard forms.
#include <QImage>
#include <QString>

#include <optional>

namespace ColorSampling {

// The pixel under (x, y) of a view of size width x height that shows the whole
// image; none off the image. Translucent pixels read as premultiplied colour.
std::optional<QRgb> samplePixelColor(const QImage &image, double x, double y, double width, double height);
QString hexText(QRgb color);   // "#%02X%02X%02X"
QString rgbText(QRgb color);   // "rgb(r, g, b)"

// A colour given by sRGB components (which may fall outside 0…1 for a colour
// beyond the sRGB gamut) as 8-bit channels: each component is clamped to 0…1,
// then × 255 rounded with halves away from zero (0.5 gives 128).
QRgb rgb8(double red, double green, double blue);

} // namespace ColorSampling
