#include "recording/RecordingChromeLayout.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace RecordingChromeLayout {

QPoint hudOrigin(QRect region, QSize panel, QSize screen)
{
    const int w = panel.width(), h = panel.height();
    int y = region.y() + region.height() + 20;
    if (y + h > screen.height())
        y = region.y() - 20 - h;
    y = std::max(8, y);
    y = std::min(screen.height() - h - 8, y);
    int x = std::max(8, int(std::lround(region.x() + region.width() / 2.0 - w / 2.0)));
    x = std::min(screen.width() - w - 8, x);
    return {x, y};
}

Ring borderRing(QRect region, double ratio)
{
    const int left = int(std::floor(region.x() * ratio));
    const int top = int(std::floor(region.y() * ratio));
    const int right = int(std::ceil((region.x() + region.width()) * ratio));
    const int bottom = int(std::ceil((region.y() + region.height()) * ratio));
    const int width = int(std::ceil(1.5 * ratio));
    Ring ring;
    ring.inner = QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
    ring.outer = ring.inner.adjusted(-width, -width, width, width);
    const QRect &o = ring.outer;
    ring.sides = {QRect(o.left(), o.top(), o.width(), width), QRect(o.left(), ring.inner.bottom() + 1, o.width(), width),
                  QRect(o.left(), top, width, ring.inner.height()),
                  QRect(ring.inner.right() + 1, top, width, ring.inner.height())};
    return ring;
}

std::optional<QPointF> rippleCenter(QPointF point, QRect region)
{
    const double x = point.x() - region.x(), y = point.y() - region.y();
    if (x < 0 || y < 0 || x > region.width() || y > region.height())
        return std::nullopt;
    return QPointF(x, y);
}

QRectF keystrokeBar(QRect region)
{
    return QRectF(region.x(), region.y() + region.height() - 44 - 11.2, region.width(), 44);
}

} // namespace RecordingChromeLayout
