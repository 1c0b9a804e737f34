#include "platform/X11FrozenFrame.h"

#include "platform/X11Connection.h"
#include "platform/X11RenderFormats.h"
#include "platform/X11ScreenGrabber.h"

#include <QWindow>

#include <xcb/render.h>
#include <xcb/shm.h>

#include <cstdlib>

namespace X11FrozenFrame {

namespace {

// The RENDER picture format of a visual (none: no RENDER, or no match).
// Asked once per connection and visual; the server's list never changes.
xcb_render_pictformat_t formatOfVisual(xcb_connection_t *c, xcb_visualid_t visual)
{
    static xcb_connection_t *askedOn = nullptr;
    static xcb_visualid_t askedFor = 0;
    static xcb_render_pictformat_t format = 0;
    if (askedOn != c || askedFor != visual) {
        askedOn = c;
        askedFor = visual;
        format = x11render::queryFormats(c, visual).ofVisual;
    }
    return format;
}

// Whether the grabbed rows go back to the server as they are.
bool sameLayoutAsImages(xcb_connection_t *c)
{
    return x11render::depth24AsHostWords(xcb_get_setup(c));
}

} // namespace

bool draw(QWindow *window, const QImage &image, const QColor &veil)
{
    xcb_connection_t *c = platform::qtXcbConnection();
    if (!c || !window || !window->handle() || image.isNull() || image.depth() != 32 || !sameLayoutAsImages(c))
        return false;
    // Only a picture the server already holds: sending a whole display over
    // the socket would cost more than our own first paint.
    const auto shared = platform::X11ScreenGrabber::shared().sharedPixels(image);
    if (!shared)
        return false;
    const auto win = xcb_window_t(window->winId());
    const xcb_get_geometry_cookie_t geometryAsked = xcb_get_geometry(c, win);
    const xcb_get_window_attributes_cookie_t attributesAsked = xcb_get_window_attributes(c, win);
    xcb_get_geometry_reply_t *geometry = xcb_get_geometry_reply(c, geometryAsked, nullptr);
    xcb_get_window_attributes_reply_t *attributes = xcb_get_window_attributes_reply(c, attributesAsked, nullptr);
    const bool fits = geometry && attributes && geometry->depth == 24 &&
                      QSize(geometry->width, geometry->height) == image.size() &&
                      attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    const xcb_visualid_t visual = attributes ? attributes->visual : 0;
    free(geometry);
    free(attributes);
    const xcb_render_pictformat_t format = fits ? formatOfVisual(c, visual) : 0;
    if (!format)
        return false;

    const int w = image.width();
    const int h = image.height();
    const xcb_gcontext_t gc = xcb_generate_id(c);
    xcb_create_gc(c, gc, win, 0, nullptr);
    // Straight from the grab's shared memory into the window: one copy, and
    // no new memory on either side.
    xcb_shm_put_image(c, win, gc, uint16_t(image.bytesPerLine() / 4), uint16_t(h), 0, 0, uint16_t(w), uint16_t(h),
                      0, 0, 24, XCB_IMAGE_FORMAT_Z_PIXMAP, 0, shared->segment, shared->offset);
    xcb_free_gc(c, gc);
    if (veil.alpha() > 0) {
        const xcb_render_picture_t picture = xcb_generate_id(c);
        xcb_render_create_picture(c, picture, win, format, 0, nullptr);
        const xcb_render_color_t color = x11render::color(veil.redF(), veil.greenF(), veil.blueF(), veil.alphaF());
        const xcb_rectangle_t all{0, 0, uint16_t(w), uint16_t(h)};
        xcb_render_fill_rectangles(c, XCB_RENDER_PICT_OP_OVER, picture, color, 1, &all);
        xcb_render_free_picture(c, picture);
    }
    xcb_flush(c);
    return true;
}

bool drawPatches(QWindow *window, const QList<Patch> &patches)
{
    xcb_connection_t *c = platform::qtXcbConnection();
    if (!c || !window || !window->handle() || !sameLayoutAsImages(c))
        return false;
    for (const Patch &patch : patches) {
        const QImage::Format f = patch.image.format();
        if (f != QImage::Format_RGB32 && f != QImage::Format_ARGB32_Premultiplied)
            return false;
    }
    const auto win = xcb_window_t(window->winId());
    const xcb_gcontext_t gc = xcb_generate_id(c);
    xcb_create_gc(c, gc, win, 0, nullptr);
    for (const Patch &patch : patches) {
        const QImage &image = patch.image;
        x11render::putRows(c, win, gc, 24, int16_t(patch.at.x()), int16_t(patch.at.y()), uint16_t(image.width()),
                           uint16_t(image.height()), image.constBits(), size_t(image.bytesPerLine()));
    }
    xcb_free_gc(c, gc);
    xcb_flush(c);
    return true;
}

} // namespace X11FrozenFrame
