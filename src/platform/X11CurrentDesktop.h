#pragma once
// Brings a kept window to the virtual desktop the user is on (EWMH
// _NET_CURRENT_DESKTOP / _NET_WM_DESKTOP), so reopening it never switches
// desktops behind the user's back. A no-op off X11 or without a window manager
// that numbers desktops.
class QWidget;

namespace X11CurrentDesktop {
void moveToCurrentDesktop(QWidget *window);
}
