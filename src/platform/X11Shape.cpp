#include "platform/X11Shape.h"

#include "platform/X11Connection.h"

#include <QWidget>
#include <QWindow>

#include <xcb/shape.h>

#include <vector>

namespace X11Shape {

namespace {
void setRects(QWidget *window, const QList<QRect> &rects, xcb_shape_kind_t kind)
{
    xcb_connection_t *c = platform::qtXcbConnection();
    if (!c || !window || !window->windowHandle())
        return;
    std::vector<xcb_rectangle_t> list;
    list.reserve(size_t(rects.size()));
    for (const QRect &r : rects)
        list.push_back({int16_t(r.x()), int16_t(r.y()), uint16_t(r.width()), uint16_t(r.height())});
    xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, kind, XCB_CLIP_ORDERING_UNSORTED,
                         xcb_window_t(window->winId()), 0, 0, uint32_t(list.size()), list.data());
    xcb_flush(c);
}
} // namespace

void setBoundingRects(QWidget *window, const QList<QRect> &rects)
{
    setRects(window, rects, XCB_SHAPE_SK_BOUNDING);
}

void setInputRects(QWidget *window, const QList<QRect> &rects)
{
    setRects(window, rects, XCB_SHAPE_SK_INPUT);
}

QPoint deviceOrigin(QWidget *window)
{
    const double ratio = window->devicePixelRatioF();
    return QPoint(qRound(window->x() * ratio), qRound(window->y() * ratio));
}

} // namespace X11Shape
