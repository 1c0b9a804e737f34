#include "tools/PinGeometry.h"

#include <algorithm>
#include <cmath>

namespace PinGeometry {

QRectF centredFrame(QSizeF imagePixels, double scale, const QRectF &displayFrame)
{
    const double s = scale > 0 ? scale : 1.0;
    const QSizeF size = imagePixels / s;
    const QPointF centre = displayFrame.center();
    return QRectF(QPointF(centre.x() - 0.5 * size.width(), centre.y() - 0.5 * size.height()), size);
}

double capZoom(QSizeF baseSize, double scale)
{
    const double s = scale > 0 ? scale : 1.0;
    const double side = std::max(baseSize.width(), baseSize.height()) * s;
    if (!(side > 0))
        return maxZoom;
    return maxSideDevicePx / side;
}

double upperZoom(QSizeF baseSize, double scale)
{
    return std::min(maxZoom, capZoom(baseSize, scale));
}

double lowerZoom(QSizeF baseSize, double scale)
{
    return std::min(minZoom, capZoom(baseSize, scale));
}

double initialZoom(QSizeF baseSize, double scale)
{
    return std::min(1.0, capZoom(baseSize, scale));
}

double wheelDelta(QPoint pixelDelta, QPoint angleDelta)
{
    if (!pixelDelta.isNull())
        return pixelDelta.y() != 0 ? pixelDelta.y() : pixelDelta.x();
    const int angle = angleDelta.y() != 0 ? angleDelta.y() : angleDelta.x();
    return angle / 120.0 * 20.0;
}

bool isSignificant(double dy)
{
    return std::abs(dy) > 0.1;
}

double zoomedBy(double zoom, double dy, double lower, double upper)
{
    return std::min(std::max(zoom * (1 + dy / 200), lower), upper);
}

double opacityBy(double opacity, double dy)
{
    return std::min(std::max(opacity + dy / 400, 0.1), 1.0);
}

QRectF frameForZoom(const QRectF &around, QSizeF baseSize, double zoom)
{
    const QSizeF size = baseSize * zoom;
    const QPointF c = around.center();
    return QRectF(QPointF(c.x() - 0.5 * size.width(), c.y() - 0.5 * size.height()), size);
}

} // namespace PinGeometry
