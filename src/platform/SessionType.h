#pragma once
// Which kind of graphical session the app runs in. Under Wayland the app
// still gets an X display through XWayland, but that display shows only the
// X clients: full-screen grabs come back black and global key grabs see only
// keys typed into X windows. Such a session counts as one where the screen
// cannot be read.
#include <QByteArray>

namespace SessionType {

// From the two variables the session sets: XDG_SESSION_TYPE ("wayland") and
// WAYLAND_DISPLAY (any value).
bool isWayland(const QByteArray &xdgSessionType, const QByteArray &waylandDisplay);
// The same for this process's environment.
bool isWaylandSession();

} // namespace SessionType
