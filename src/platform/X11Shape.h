#pragma once
// The XShape bounding region of a top-level window in device pixels, for
// chrome that must cover exactly some pixels and not one more (Qt's masks are
// in logical pixels and round at fractional scales). No-op off X11.
#include <QList>
#include <QRect>

class QWidget;

namespace X11Shape {

// `rects` are device pixels relative to the window's own top-left.
void setBoundingRects(QWidget *window, const QList<QRect> &rects);
// The XShape input region: presses outside `rects` (device pixels relative to
// the window's top-left) pass through to whatever lies below, even where the
// window draws (a shadow, a transparent margin). A window manager's frame
// that is exactly the window's size gets the same input shape.
void setInputRects(QWidget *window, const QList<QRect> &rects);
// The window's top-left on the root window in device pixels (or its logical
// position times its ratio off X11).
QPoint deviceOrigin(QWidget *window);

} // namespace X11Shape
