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

} // namespace platform
