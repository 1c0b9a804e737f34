#include "platform/X11CursorTracker.h"

#include "platform/X11Connection.h"

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <cstdlib>
#include <cstring>

namespace platform {

struct X11CursorTracker::Impl {
    xcb_connection_t *c = nullptr;
    xcb_window_t root = 0;
    uint8_t xfixesEvent = 0;
    bool xfixes = false;
    bool imageStale = true;

    Impl()
    {
        xcb_screen_t *screen = nullptr;
        c = openOwnXcbConnection(&screen);
        if (!c)
            return;
        root = screen->root;
        const xcb_query_extension_reply_t *ext = xcb_get_extension_data(c, &xcb_xfixes_id);
        if (!ext || !ext->present)
            return;
        xcb_xfixes_query_version_reply_t *version =
            xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 4, 0), nullptr);
        xfixes = version && version->major_version >= 1;
        free(version);
        if (!xfixes)
            return;
        xfixesEvent = ext->first_event + XCB_XFIXES_CURSOR_NOTIFY;
        xcb_xfixes_select_cursor_input(c, root, XCB_XFIXES_CURSOR_NOTIFY_MASK_DISPLAY_CURSOR);
        xcb_flush(c);
    }
    ~Impl()
    {
        if (c)
            xcb_disconnect(c);
    }
};

X11CursorTracker::X11CursorTracker() : d(std::make_unique<Impl>()) {}
X11CursorTracker::~X11CursorTracker() = default;

const X11CursorTracker::State &X11CursorTracker::poll()
{
    if (!d->c)
        return m_state;
    while (xcb_generic_event_t *event = xcb_poll_for_event(d->c)) {
        if ((event->response_type & 0x7f) == d->xfixesEvent)
            d->imageStale = true;
        free(event);
    }
    if (d->xfixes && d->imageStale) {
        xcb_xfixes_get_cursor_image_reply_t *reply =
            xcb_xfixes_get_cursor_image_reply(d->c, xcb_xfixes_get_cursor_image(d->c), nullptr);
        if (reply) {
            const int w = reply->width;
            const int h = reply->height;
            QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
            const uint32_t *pixels = xcb_xfixes_get_cursor_image_cursor_image(reply);
            if (!image.isNull() && xcb_xfixes_get_cursor_image_cursor_image_length(reply) >= w * h) {
                for (int y = 0; y < h; ++y)
                    std::memcpy(image.scanLine(y), pixels + size_t(y) * w, size_t(w) * 4);
            }
            m_state.image = image;
            m_state.hotspot = QPoint(reply->xhot, reply->yhot);
            m_state.serial = reply->cursor_serial;
            m_state.position = QPoint(reply->x, reply->y);
            m_state.valid = true;
            d->imageStale = false;
            free(reply);
            return m_state;
        }
    }
    xcb_query_pointer_reply_t *pointer = xcb_query_pointer_reply(d->c, xcb_query_pointer(d->c, d->root), nullptr);
    if (pointer) {
        m_state.position = QPoint(pointer->root_x, pointer->root_y);
        m_state.valid = pointer->same_screen;
        free(pointer);
    }
    return m_state;
}

} // namespace platform
