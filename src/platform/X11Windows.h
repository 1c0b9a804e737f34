#pragma once
// Reads and steers the X11 desktop for the selection overlay: the stacked
// window list, the active window (read and restore), and the keyboard grab
// that override-redirect windows need because no window manager focuses them.
// Every call is a harmless no-op (empty answer) off X11.
#include <QList>
#include <QRect>
#include <QtGlobal>

#include <optional>

class QWindow;

namespace X11Windows {

struct WindowInfo {
    quint32 id = 0;
    QRect frame;                    // root coordinates, native pixels, frame extents included
    std::optional<quint32> pid;     // _NET_WM_PID
    bool desktopOrDock = false;     // _NET_WM_WINDOW_TYPE desktop or dock
    bool viewable = false;          // mapped and not hidden (minimised)
    std::optional<double> opacity;  // _NET_WM_WINDOW_OPACITY, 0..1
};

bool available();
// Managed windows frontmost first (_NET_CLIENT_LIST_STACKING); without a
// window manager that publishes it, the root's mapped children.
QList<WindowInfo> stackedWindows();
// The window that has the focus now (0: none or unknown).
quint32 activeWindow();
// Gives the focus back to `window`: asks the window manager (EWMH), or sets
// the input focus where no window manager runs.
void activateWindow(quint32 window);
// Grabs the keyboard for `window` (retrying briefly while another client
// holds it) and gives it the input focus. False when the grab failed.
bool grabKeyboard(QWindow *window);
void ungrabKeyboard();

} // namespace X11Windows
