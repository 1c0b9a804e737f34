#pragma once
// Facts about the X11 desktop that window code needs.
class QScreen;
class QWidget;

namespace X11Desktop {

// True on the xcb platform when a compositing manager owns the
// _NET_WM_CM_S<screen> selection (translucent windows blend); false elsewhere.
bool compositorActive();

// The screen whose geometry holds the mouse pointer, else the primary screen.
QScreen *screenUnderMouse();

// Marks a top-level widget as a notification that never takes focus:
// bypasses the window manager (override-redirect), never activates, and lets
// every mouse event through to what lies below.
void makeToastWindow(QWidget *widget);
// Asks the window manager to show a top-level window on every virtual desktop
// (_NET_WM_STATE_STICKY and _NET_WM_DESKTOP "all"). Call it once the window is
// shown; a no-op off X11.
void showOnAllDesktops(QWidget *window);

} // namespace X11Desktop
