#pragma once
// Where the windows around a recording go. Rectangles are logical pixels
// relative to the recorded display's top-left unless they say device.
#include <QList>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSize>

#include <optional>

namespace RecordingChromeLayout {

// The heads-up display's top-left for a panel of `panel` size: 20 below the
// region, or 20 above it when it would leave the screen; centred on the region
// and kept 8 from the screen's left and right edges (the right bound wins on
// a narrow screen), and 8 from its top and bottom edges too — a region as
// tall as the screen then has the panel over it.
QPoint hudOrigin(QRect region, QSize panel, QSize screen);

// The red ring around the recorded pixels, in device pixels: the region's
// device rectangle (edges rounded outward) grown by ceil(1.5 × ratio) on
// every side, less the region itself. The outer rectangle and its four sides.
struct Ring {
    QRect outer;
    QRect inner;
    QList<QRect> sides; // top, bottom, left, right; none overlaps `inner`
};
Ring borderRing(QRect region, double ratio);

// A click at `point` (logical, display coordinates) as a ripple centre in the
// region's own coordinates, or nothing when it lies outside (edges count).
std::optional<QPointF> rippleCenter(QPointF point, QRect region);

// The keystroke bar: 44 high across the region, 11.2 above its bottom edge.
QRectF keystrokeBar(QRect region);

} // namespace RecordingChromeLayout
