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

} // namespace X11Desktop
