#pragma once
// The arithmetic of a pin's frame: its size at zoom 1, the zoom range, the
// wheel's step and the frame that keeps the centre. Frames are Qt global
// coordinates in logical pixels ("points"); scale is the display's device
// pixel ratio.
#include <QPointF>
#include <QRectF>
#include <QSizeF>

namespace PinGeometry {

// X11 window sizes are 16-bit: no pin side may exceed this many device pixels.
inline constexpr double maxSideDevicePx = 32767;
inline constexpr double minZoom = 0.2;
inline constexpr double maxZoom = 5.0;

// A frameless pin: the image's pixel size ÷ scale, centred on the display.
// The size is not limited to the display.
QRectF centredFrame(QSizeF imagePixels, double scale, const QRectF &displayFrame);

// The largest zoom at which a pin of baseSize points stays within the X11
// limit on a display of this scale (aspect kept).
double capZoom(QSizeF baseSize, double scale);
// The zoom range of such a pin: [min(0.2, cap), min(5, cap)].
double lowerZoom(QSizeF baseSize, double scale);
double upperZoom(QSizeF baseSize, double scale);
// Where a new pin starts: 1, or the zoom that fits the limit.
double initialZoom(QSizeF baseSize, double scale);

// The wheel's vertical step from a Qt wheel event's deltas: pixel deltas when
// there are any, else 20 per 120 of angle (one notch). Qt's xcb reports the
// wheel on x while Alt is held, so y is read first, then x.
double wheelDelta(QPoint pixelDelta, QPoint angleDelta);
// Steps of |dy| ≤ 0.1 are noise and change nothing.
bool isSignificant(double dy);
// zoom × (1 + dy/200), kept within [lower, upper].
double zoomedBy(double zoom, double dy, double lower, double upper);
// opacity + dy/400, kept within 0.1…1.
double opacityBy(double opacity, double dy);

// The frame of size baseSize × zoom centred on `around`'s centre.
QRectF frameForZoom(const QRectF &around, QSizeF baseSize, double zoom);

} // namespace PinGeometry
