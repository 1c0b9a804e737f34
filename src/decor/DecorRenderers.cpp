#include "decor/DecorRenderers.h"

#include "decor/TemplateModel.h"
#include "decor/TextVariables.h"
#include "decor/WatermarkModel.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace {
// "#RRGGBB" only; anything else paints the fallback.
QColor hexOr(const QString &hex, const QColor &fallback)
{
    if (hex.size() != 7 || !hex.startsWith(QLatin1Char('#')))
        return fallback;
    bool ok = false;
    const uint rgb = hex.mid(1).toUInt(&ok, 16);
    return ok ? QColor::fromRgb(QRgb(0xFF000000u | rgb)) : fallback;
}
} // namespace

std::optional<QImage> renderTemplateImage(const QImage &image, const TemplateModel &templ, double scale)
{
    if (image.isNull() || scale <= 0)
        return std::nullopt;
    const double pad = templ.padding * scale;
    const QSize size(qRound(image.width() + 2 * pad), qRound(image.height() + 2 * pad));
    QImage out(size, QImage::Format_ARGB32_Premultiplied);
    if (out.isNull())
        return std::nullopt;
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF all(QPointF(0, 0), QSizeF(size));
    if (templ.background.kind == TemplateBackground::Kind::solid) {
        p.fillRect(all, hexOr(templ.background.hex, QColor(0xF5, 0xF5, 0xF7)));
    } else {
        QLinearGradient gradient(all.topLeft(), all.bottomRight());
        gradient.setColorAt(0, hexOr(templ.background.fromHex, Qt::white));
        gradient.setColorAt(1, hexOr(templ.background.toHex, Qt::white));
        p.fillRect(all, gradient);
    }
    const QRectF target(pad, pad, image.width(), image.height());
    const double radius = templ.border ? templ.border->cornerRadius * scale : 0;
    QPainterPath shape;
    shape.addRoundedRect(target, radius, radius);
    if (templ.shadow && templ.shadow->opacity > 0) {
        // A soft shadow from a few widening translucent outlines.
        const double blur = templ.shadow->radius * scale / 2;
        const int steps = qMax(1, qRound(blur / 2));
        for (int i = steps; i >= 1; --i) {
            const double grow = blur * i / steps;
            QPainterPath layer;
            layer.addRoundedRect(target.adjusted(-grow, -grow, grow, grow).translated(0, templ.shadow->offsetY * scale),
                                 radius + grow, radius + grow);
            p.fillPath(layer, QColor(0, 0, 0, qBound(0, qRound(255 * templ.shadow->opacity / steps), 255)));
        }
    }
    p.save();
    p.setClipPath(shape);
    p.drawImage(target, image);
    p.restore();
    if (templ.border && templ.border->width > 0) {
        QPen pen(hexOr(templ.border->colorHex, QColor(0xE0, 0xE0, 0xE0)), templ.border->width * scale);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawPath(shape);
    }
    p.end();
    return out;
}

std::optional<QImage> renderWatermarkImage(const QImage &image, const WatermarkModel &watermark, double scale)
{
    if (image.isNull() || scale <= 0)
        return std::nullopt;
    QImage out = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QString text = expandTextVariables(watermark.text);
    if (text.trimmed().isEmpty())
        return out;
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    QFont font;
    font.setPixelSize(qMax(1, qRound(watermark.fontSize * scale)));
    p.setFont(font);
    QColor color = hexOr(watermark.colorHex, Qt::black);
    color.setAlphaF(qBound(0.0, watermark.opacity, 1.0));
    p.setPen(color);
    const QFontMetricsF metrics(font);
    const QSizeF textSize(metrics.horizontalAdvance(text), metrics.height());
    const double margin = 16 * scale;
    const QRectF bounds = out.rect();
    QPointF origin;
    switch (watermark.position) {
    case WatermarkPosition::topLeft: origin = {margin, margin}; break;
    case WatermarkPosition::topRight: origin = {bounds.width() - margin - textSize.width(), margin}; break;
    case WatermarkPosition::bottomLeft: origin = {margin, bounds.height() - margin - textSize.height()}; break;
    case WatermarkPosition::bottomRight:
        origin = {bounds.width() - margin - textSize.width(), bounds.height() - margin - textSize.height()};
        break;
    case WatermarkPosition::center:
        origin = {(bounds.width() - textSize.width()) / 2, (bounds.height() - textSize.height()) / 2};
        break;
    case WatermarkPosition::tiled: {
        // Diagonal rows over the whole image.
        p.translate(bounds.center());
        p.rotate(-30);
        const double stepX = textSize.width() + 80 * scale;
        const double stepY = textSize.height() + 60 * scale;
        const double reach = std::hypot(bounds.width(), bounds.height());
        for (double y = -reach; y < reach; y += stepY)
            for (double x = -reach; x < reach; x += stepX)
                p.drawText(QPointF(x, y + metrics.ascent()), text);
        p.end();
        return out;
    }
    }
    p.drawText(QPointF(origin.x(), origin.y() + metrics.ascent()), text);
    p.end();
    return out;
}
