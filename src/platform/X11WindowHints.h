#pragma once
// Window-manager hints for our floating chrome, and a round trip to the X
// server. Harmless no-ops off X11.
class QWindow;

namespace X11WindowHints {

// Shows the window on every desktop (EWMH sticky, desktop 0xFFFFFFFF).
// Call once the window exists; works before and after it is mapped.
void setSticky(QWindow *window);

// Waits until the X server has handled every request sent so far (unmaps
// included), so what is on screen afterwards reflects them.
void syncWithServer();

} // namespace X11WindowHints
