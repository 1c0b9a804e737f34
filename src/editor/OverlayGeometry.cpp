#include "editor/OverlayGeometry.h"

#include "editor/ColorSampling.h"

#include <algorithm>
#include <cmath>

namespace OverlayGeometry {

QRectF spanned(QPointF a, QPointF b)
{
    return QRectF(QPointF(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                  QPointF(std::max(a.x(), b.x()), std::max(a.y(), b.y())));
}

QRectF clampedInto(const QRectF &r, const QRectF &bounds)
{
    const double left = std::clamp(r.left(), bounds.left(), bounds.right());
    const double right = std::clamp(r.right(), bounds.left(), bounds.right());
    const double top = std::clamp(r.top(), bounds.top(), bounds.bottom());
    const double bottom = std::clamp(r.bottom(), bounds.top(), bounds.bottom());
    return QRectF(QPointF(left, top), QPointF(std::max(left, right), std::max(top, bottom)));
}

QRectF movedInto(const QRectF &r, const QRectF &bounds)
{
    const double x = std::min(std::max(r.x(), bounds.left()), bounds.right() - r.width());
    const double y = std::min(std::max(r.y(), bounds.top()), bounds.bottom() - r.height());
    return QRectF(x, y, r.width(), r.height());
}

QString sizeLabelText(const QRectF &selection, double scale)
{
    const auto w = qint64(std::trunc(selection.width() * scale));
    const auto h = qint64(std::trunc(selection.height() * scale));
    return QStringLiteral("%1 × %2").arg(w).arg(h);
}

std::optional<QString> sizeLabelScaleText(double scale)
{
    if (scale < 2)
        return std::nullopt;
    return QStringLiteral("×%1 HiDPI").arg(qint64(std::trunc(scale)));
}

QPointF sizeLabelCenter(const QRectF &s, const QRectF &b, QSizeF size)
{
    const double lw = size.width(), lh = size.height();
    return QPointF(std::max(s.left() + lw / 2, b.left() + lw / 2 + 8),
                   std::max(s.top() - 28 + lh / 2, b.top() + lh / 2 + 8));
}

static bool unmeasured(QSizeF size) { return !size.isValid() || (size.width() == 0 && size.height() == 0); }

static QSizeF halfToolbar(QSizeF size)
{
    if (unmeasured(size))
        return QSizeF(280, 42);
    return size / 2;
}

QPointF toolbarCenter(const QRectF &s, const QRectF &b, QSizeF size)
{
    const QSizeF half = halfToolbar(size);
    const double hw = half.width(), hh = half.height();
    const double x0 = s.center().x();
    const double yBelow = s.bottom() + 20 + hh;
    const double y0 = yBelow > b.bottom() - 16 - hh ? s.top() - 20 - hh : yBelow;
    const double x = std::min(b.right() - hw - 8, std::max(x0, b.left() + hw + 8));
    const double y = std::min(b.bottom() - 16 - hh, std::max(y0, b.top() + hh + 8));
    return QPointF(x, y);
}

QRectF toolbarFrame(const QRectF &committed, const QRectF &b, QSizeF size)
{
    const QSizeF full = unmeasured(size) ? QSizeF(560, 84) : size;
    const QPointF c = toolbarCenter(committed, b, size);
    return QRectF(c.x() - full.width() / 2, c.y() - full.height() / 2, full.width(), full.height());
}

std::optional<QRect> cropRect(const QRectF &selection, double scale, QSize imageSize)
{
    // A selection that lies on the pixel grid (the editor's canvas at a
    // density like 2.71) comes back from points as 129.99999…: a whisker of
    // tolerance keeps it on its pixel instead of widening the crop by one.
    constexpr double whisker = 1e-6;
    const double left = std::floor(selection.left() * scale + whisker);
    const double top = std::floor(selection.top() * scale + whisker);
    const double right = std::ceil(selection.right() * scale - whisker);
    const double bottom = std::ceil(selection.bottom() * scale - whisker);
    const double cl = std::max(left, 0.0), ct = std::max(top, 0.0);
    const double cr = std::min(right, double(imageSize.width()));
    const double cb = std::min(bottom, double(imageSize.height()));
    if (!(cr > cl) || !(cb > ct))
        return std::nullopt;
    return QRect(int(cl), int(ct), int(cr - cl), int(cb - ct));
}

QRectF pinFrame(const QRectF &window, const QRectF &selection)
{
    return QRectF(window.left() + selection.left(), window.top() + selection.top(), selection.width(),
                  selection.height());
}

std::optional<LoupeInfo> loupeInfo(const QImage &image, QPointF p, const QRectF &b)
{
    if (image.isNull() || !(b.width() > 0) || !(b.height() > 0))
        return std::nullopt;
    const double sx = image.width() / b.width();
    const double fx = std::trunc(p.x() * sx);
    const double fy = std::trunc(image.height() * p.y() / b.height());
    if (!std::isfinite(fx) || !std::isfinite(fy) || fx < 0 || fy < 0 || fx >= image.width() || fy >= image.height())
        return std::nullopt;
    const int px = int(fx), py = int(fy);
    const int n = std::max(4, int(std::trunc(15 * sx)));
    const int ox = std::max(std::min(px - n / 2, image.width() - n), 0);
    const int oy = std::max(std::min(py - n / 2, image.height() - n), 0);
    LoupeInfo info;
    info.crop = image.copy(ox, oy, n, n);
    if (info.crop.isNull())
        return std::nullopt;
    const auto color = ColorSampling::samplePixelColor(image, p.x(), p.y(), b.width(), b.height());
    if (!color)
        return std::nullopt;
    info.cell = loupeSize / n;
    info.marker = QPointF((px - ox + 0.5) * info.cell, (py - oy + 0.5) * info.cell);
    info.color = *color;
    info.hex = ColorSampling::hexText(*color);
    info.rgb = ColorSampling::rgbText(*color);
    return info;
}

QPointF loupeOrigin(QPointF p, const QRectF &b)
{
    double x = p.x() + loupeOffset, y = p.y() + loupeOffset;
    if (b.right() < p.x() + loupeOffset + loupeSize)
        x = p.x() - loupeOffset - loupeSize;
    if (b.bottom() < p.y() + loupeOffset + loupeNominalHeight)
        y = p.y() - loupeOffset - loupeNominalHeight;
    return QPointF(x, y);
}

} // namespace OverlayGeometry
