#pragma once
// Qt's own connection to the X server, for the small xcb requests of the
// platform layer; null off the xcb platform (offscreen tests).
#include <QGuiApplication>

#include <xcb/xcb.h>

namespace platform {

inline xcb_connection_t *qtXcbConnection()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto *x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// A connection of one's own to the default display, for work on another
// thread than Qt's, and that display's screen in *screen. Null when no X
// server answers.
inline xcb_connection_t *openOwnXcbConnection(xcb_screen_t **screen)
{
    int screenNumber = 0;
    xcb_connection_t *c = xcb_connect(nullptr, &screenNumber);
    if (!c || xcb_connection_has_error(c)) {
        if (c)
            xcb_disconnect(c);
        return nullptr;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNumber && it.rem; ++i)
        xcb_screen_next(&it);
    *screen = it.data;
    return c;
}

} // namespace platform
