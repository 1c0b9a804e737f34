#include "scroll/ScrollChromeLayout.h"

#include <algorithm>
#include <cmath>

namespace ScrollChromeLayout {

QRect streamCutout(const QRect &pixels, double scale)
{
    const int left = int(std::floor(pixels.x() / scale)) - 1;
    const int top = int(std::floor(pixels.y() / scale)) - 1;
    const int right = int(std::ceil((pixels.x() + pixels.width()) / scale)) + 1;
    const int bottom = int(std::ceil((pixels.y() + pixels.height()) / scale)) + 1;
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

QRegion chromeMask(const QRect &geometry, const QRect &cutout)
{
    QRegion shape(QRect(QPoint(0, 0), geometry.size()));
    return shape.subtracted(QRegion(cutout.translated(-geometry.topLeft())));
}

QRect borderFrame(const QRect &cutout)
{
    return cutout.adjusted(-borderWidth, -borderWidth, borderWidth, borderWidth);
}

HudPlacement placeHud(const QRectF &region, const QSizeF &screen, const QSize &panel)
{
    HudPlacement out;
    out.streamRegion = region;
    double y = region.bottom() + hudGap;
    if (y + panel.height() > screen.height())
        y = region.top() - hudGap - panel.height();
    if (y < 0) {
        // The panel goes over the region's bottom edge; the stream stops
        // above it so that the panel never shows in a frame.
        out.inside = true;
        y = region.bottom() - screenInset - panel.height();
        const double streamBottom = std::max(region.top() + 1, y - hudInsideGap);
        out.streamRegion.setBottom(streamBottom);
    }
    double x = std::max<double>(screenInset, region.center().x() - panel.width() / 2.0);
    x = std::min<double>(x, screen.width() - panel.width() - screenInset);
    out.visible = QRect(int(std::lround(x)), int(std::lround(y)), panel.width(), panel.height());
    return out;
}

PreviewPlacement placePreview(const QRectF &region, const QSizeF &screen, const QRect &cutout)
{
    PreviewPlacement out;
    out.panelHeight = int(std::min(screen.height() - 2 * screenInset,
                                   std::max<double>(previewMinHeight, region.height())));
    double x = region.right() + previewGap;
    bool against = false;
    if (x + previewWidth > screen.width() - screenInset)
        x = region.left() - previewGap - previewWidth;
    if (x < screenInset) {
        x = screen.width() - previewWidth - screenInset;
        against = true;
    }
    const double y = std::min(screen.height() - out.panelHeight - screenInset,
                              std::max<double>(screenInset, region.top()));
    const QRect visible(int(std::lround(x)), int(std::lround(y)), previewWidth, out.panelHeight);
    if (!against || !visible.intersects(cutout))
        out.visible = visible;
    return out;
}

} // namespace ScrollChromeLayout
