#pragma once
// What the floating tool windows (pins) need of X11 beyond Qt: staying on
// every desktop, the pointer and Alt state read from the server (for the
// Alt-hover poll while a pin is click-through) and the unshifted symbol of a
// key. Harmless no-ops (empty answers) off X11.
#include <QPoint>
#include <QtGlobal>

#include <optional>

class QWindow;

namespace X11ToolWindows {

// Puts a managed window on every desktop: _NET_WM_DESKTOP 0xFFFFFFFF and
// _NET_WM_STATE_STICKY, as properties before it is mapped and as requests to
// the window manager once it is.
void makeSticky(QWindow *window);

// Tells the window manager that a managed window has one size: only moving
// and closing are offered (no resize handles, maximise or minimise buttons).
// Qt's own hints keep resizing on for every titled window, and some window
// managers then show a maximise button even for a fixed size.
void makeFixedSize(QWindow *window);

struct PointerState {
    QPoint position; // Qt global coordinates
    bool altHeld = false;
};
// One round trip to the server; none off X11. Alt is whichever ModN the
// keyboard's modifier mapping puts Alt_L/Alt_R on (read once).
std::optional<PointerState> queryPointer();

// The keysym at the first level of an X keycode (what the key gives without
// Shift), or none.
std::optional<quint32> unshiftedKeysym(quint32 keycode);

} // namespace X11ToolWindows
