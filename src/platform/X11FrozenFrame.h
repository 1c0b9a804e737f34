#pragma once
// Puts a grabbed picture, darkened by a veil, straight into a freshly mapped
// window, all on the X server's side. The capture overlay does this the
// moment its window maps, so the frozen frame is on screen at once; its own
// first paint of the whole display (the chrome included) lands on the same
// pixels a little later. That first paint fills a fresh display-sized backing
// store which the server then reads again, and on the first capture after a
// quiet while every page of both is new to the kernel: at 4K that is about a
// hundred milliseconds the user would otherwise look at the live screen.
// No-op off X11.
#include <QColor>
#include <QImage>

class QWindow;

namespace X11FrozenFrame {

// Draws `image` over the whole of `window`, then `veil` (a colour whose alpha
// says how much) over that. `image` must be a picture from
// X11ScreenGrabber::grab() still in its shared memory, so the server has the
// pixels already, and exactly the window's size in device pixels; the window
// must be mapped and a plain 24-bit one. False, and nothing drawn, otherwise.
bool draw(QWindow *window, const QImage &image, const QColor &veil);

} // namespace X11FrozenFrame
