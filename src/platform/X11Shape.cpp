#include "platform/X11Shape.h"

#include "platform/X11Connection.h"

#include <QWidget>
#include <QWindow>

#include <xcb/shape.h>

#include <cstdlib>
#include <memory>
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
    xcb_connection_t *c = platform::qtXcbConnection();
    if (!c || !window || !window->windowHandle())
        return;
    // A window manager that reparents the window into a frame of its own
    // takes presses on that frame, and not every one copies the client's
    // input shape onto it. A frame that is exactly the window (no title bar,
    // no border) gets the same shape; a larger one (decorations) is left alone.
    std::vector<xcb_rectangle_t> list;
    for (const QRect &r : rects)
        list.push_back({int16_t(r.x()), int16_t(r.y()), uint16_t(r.width()), uint16_t(r.height())});
    xcb_window_t child = xcb_window_t(window->winId());
    auto size = [c](xcb_window_t w) {
        std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> g(
            xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr), &std::free);
        return g ? QRect(g->x, g->y, g->width, g->height) : QRect();
    };
    const QSize own = size(child).size();
    for (int depth = 0; depth < 4; ++depth) {
        std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
            xcb_query_tree_reply(c, xcb_query_tree(c, child), nullptr), &std::free);
        if (!tree || tree->parent == tree->root || tree->parent == XCB_WINDOW_NONE)
            break;
        const QRect inParent = size(child);
        if (inParent.topLeft() != QPoint(0, 0) || size(tree->parent).size() != own)
            break;
        xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, XCB_CLIP_ORDERING_UNSORTED, tree->parent, 0, 0,
                             uint32_t(list.size()), list.data());
        child = tree->parent;
    }
    xcb_flush(c);
}

QPoint deviceOrigin(QWidget *window)
{
    const double ratio = window->devicePixelRatioF();
    return QPoint(qRound(window->x() * ratio), qRound(window->y() * ratio));
}

} // namespace X11Shape
