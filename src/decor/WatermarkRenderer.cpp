#include "decor/WatermarkRenderer.h"

#include "decor/DecorText.h"
#include "decor/TextVariables.h"
#include "ui/HexColor.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

QPointF watermarkTextOrigin(WatermarkPosition position, QSizeF image, QSizeF text, double scale)
{
    const double m = 11.2 * scale;
    const double w = image.width(), h = image.height(), tw = text.width(), th = text.height();
    switch (position) {
    case WatermarkPosition::topLeft: return {m, m};
    case WatermarkPosition::topRight: return {w - m - tw, m};
    case WatermarkPosition::bottomLeft: return {m, h - m - th};
    case WatermarkPosition::bottomRight: return {w - m - tw, h - m - th};
    case WatermarkPosition::center: return {(w - tw) * 0.5, (h - th) * 0.5};
    case WatermarkPosition::tiled: return {w * 0.5, h * 0.5};
    }
    return {};
}

namespace {

// Draws `text` over `out`, whose painter units must be its pixels.
void drawWatermark(QImage &out, const QString &text, const WatermarkModel &watermark, double scale)
{
    const double fontSize = std::isfinite(watermark.fontSize) ? std::clamp(watermark.fontSize, 1.0, 512.0) : 14.0;
    const DecorText label(text, decorFont(fontSize * scale, QFont::Medium));
    QColor colour = colorFromHex(watermark.colorHex).value_or(QColor(Qt::black));
    colour.setAlphaF(float(std::isfinite(watermark.opacity) ? std::clamp(watermark.opacity, 0.0, 1.0) : 0.0));
    const double tw = label.naturalWidth();
    const double th = label.height();
    const double w = out.width();
    const double h = out.height();

    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    if (watermark.position != WatermarkPosition::tiled) {
        label.draw(p, watermarkTextOrigin(watermark.position, QSizeF(w, h), QSizeF(tw, th), scale), colour);
        return;
    }
    // A square as wide as the image's diagonal, centred and turned, covers
    // the whole image; the copies are laid out in its scaled units.
    p.translate(w * 0.5, h * 0.5);
    p.rotate(-22);
    p.scale(1.3, 1.3);
    const double R = std::hypot(w, h) * 0.5 / 1.3;
    const double gap = 44.8 * scale;
    const double stepX = tw + gap;
    const double stepY = th + gap;
    // On a long scrolling capture most of the square lies beside the image:
    // copies that cannot touch it (a line's height of slack for overhanging
    // glyphs) are not laid out at all.
    const QTransform toImage = p.transform();
    const QRectF imageRect(0, 0, w, h);
    int row = 0;
    for (double y = -R; row == 0 || y < R; y += stepY, ++row) {
        double x = row % 2 == 0 ? -R : -R - stepX * 0.5;
        const double firstX = x;
        for (; x == firstX || x < R; x += stepX) {
            if (toImage.mapRect(QRectF(x - th, y - th, tw + 2 * th, 3 * th)).intersects(imageRect))
                label.draw(p, QPointF(x, y), colour);
        }
    }
}

} // namespace

std::optional<QImage> renderWatermarkImage(const QImage &image, const WatermarkModel &watermark, double scale)
{
    if (image.isNull() || !std::isfinite(scale) || scale <= 0)
        return std::nullopt;
    QImage out = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (out.isNull())
        return std::nullopt;
    const QString text = expandTextVariables(watermark.text);
    if (text.isEmpty())
        return out;
    // Positions and sizes are output pixels, whatever ratio the capture
    // carries: on an image of ratio 2 a painter works in logical units, which
    // would push the corners off the image and double the tiles. The ratio
    // comes back on the result.
    const double ratio = out.devicePixelRatio();
    out.setDevicePixelRatio(1);
    drawWatermark(out, text, watermark, scale);
    out.setDevicePixelRatio(ratio);
    return out;
}
