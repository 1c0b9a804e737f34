#include "platform/X11ScreenHold.h"

#include "platform/X11RenderFormats.h"

#include <xcb/render.h>

#include <cstdlib>
#include <string>

namespace platform {

X11ScreenHold::X11ScreenHold(xcb_connection_t *c, xcb_screen_t *screen) : m_c(c), m_screen(screen)
{
    int n = 0;
    for (auto it = xcb_setup_roots_iterator(xcb_get_setup(c)); it.rem; xcb_screen_next(&it), ++n) {
        if (it.data == screen)
            m_screenNumber = n;
    }
}

X11ScreenHold::~X11ScreenHold()
{
    release();
}

bool X11ScreenHold::compositorRuns()
{
    if (!m_compositorSelection) {
        const std::string name = "_NET_WM_CM_S" + std::to_string(m_screenNumber);
        xcb_intern_atom_reply_t *atom =
            xcb_intern_atom_reply(m_c, xcb_intern_atom(m_c, 0, uint16_t(name.size()), name.c_str()), nullptr);
        m_compositorSelection = atom ? atom->atom : 0;
        std::free(atom);
        if (!m_compositorSelection)
            return true; // cannot tell: do not hold
    }
    // Asked every time: a compositor may have started since the last capture.
    xcb_get_selection_owner_reply_t *owner =
        xcb_get_selection_owner_reply(m_c, xcb_get_selection_owner(m_c, m_compositorSelection), nullptr);
    const bool runs = !owner || owner->owner != XCB_NONE;
    std::free(owner);
    return runs;
}

bool X11ScreenHold::hold(const HeldLook &look)
{
    release();
    if (compositorRuns())
        return false;
    if (!m_formatsAsked) {
        m_formatsAsked = true;
        const x11render::Formats formats = x11render::queryFormats(m_c, m_screen->root_visual);
        m_windowFormat = formats.ofVisual;
        m_argbFormat = formats.argb32;
    }
    // An invalid colour would read as opaque black.
    const QColor veil = look.veil.isValid() ? look.veil : QColor(Qt::transparent);
    const bool drawsSomething = veil.alpha() > 0 || !look.pictures.isEmpty();
    if (drawsSomething && (!m_windowFormat || !m_argbFormat))
        return false;
    for (const HeldLook::Picture &p : look.pictures) {
        if (p.image.format() != QImage::Format_ARGB32_Premultiplied || p.image.isNull())
            return false;
    }

    // Override-redirect: no window manager frames, moves or focuses it. No
    // background: mapping it leaves the screen's pixels as they are. No
    // events: clicks meanwhile fall through to the root, nobody's.
    m_window = xcb_generate_id(m_c);
    const uint32_t values[] = {XCB_BACK_PIXMAP_NONE, 1};
    xcb_create_window(m_c, m_screen->root_depth, m_window, m_screen->root, 0, 0, m_screen->width_in_pixels,
                      m_screen->height_in_pixels, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, m_screen->root_visual,
                      XCB_CW_BACK_PIXMAP | XCB_CW_OVERRIDE_REDIRECT, values);
    const char title[] = "Quorvel frozen screen";
    xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, m_window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        sizeof(title) - 1, title);
    xcb_map_window(m_c, m_window);
    m_veil = veil;
    if (!drawsSomething)
        return true;
    m_windowPicture = xcb_generate_id(m_c);
    xcb_render_create_picture(m_c, m_windowPicture, m_window, m_windowFormat, 0, nullptr);

    // The pictures go to the server now, while nothing waits on them; each
    // grab then only blends its part.
    for (const HeldLook::Picture &p : look.pictures) {
        const QImage &image = p.image;
        const x11render::ServerPicture up =
            x11render::uploadArgb(m_c, m_screen->root, m_argbFormat, uint16_t(image.width()),
                                  uint16_t(image.height()), image.constBits(), size_t(image.bytesPerLine()));
        m_pictures.push_back({up, QRect(p.at, image.size())});
    }
    return true;
}

void X11ScreenHold::drawOver(const QRect &area)
{
    if (!m_windowPicture || area.isEmpty())
        return;
    if (m_veil.alpha() > 0) {
        const xcb_render_color_t color =
            x11render::color(m_veil.redF(), m_veil.greenF(), m_veil.blueF(), m_veil.alphaF());
        const xcb_rectangle_t r{int16_t(area.x()), int16_t(area.y()), uint16_t(area.width()),
                                uint16_t(area.height())};
        xcb_render_fill_rectangles(m_c, XCB_RENDER_PICT_OP_OVER, m_windowPicture, color, 1, &r);
    }
    for (const Uploaded &p : m_pictures) {
        const QRect part = p.place & area;
        if (part.isEmpty())
            continue;
        xcb_render_composite(m_c, XCB_RENDER_PICT_OP_OVER, p.onServer.picture, XCB_NONE, m_windowPicture,
                             int16_t(part.x() - p.place.x()), int16_t(part.y() - p.place.y()), 0, 0,
                             int16_t(part.x()), int16_t(part.y()), uint16_t(part.width()), uint16_t(part.height()));
    }
}

void X11ScreenHold::release()
{
    if (!m_window)
        return;
    for (const Uploaded &p : m_pictures)
        x11render::freePicture(m_c, p.onServer);
    m_pictures.clear();
    if (m_windowPicture)
        xcb_render_free_picture(m_c, m_windowPicture);
    m_windowPicture = 0;
    xcb_destroy_window(m_c, m_window);
    m_window = 0;
    xcb_flush(m_c);
}

} // namespace platform
