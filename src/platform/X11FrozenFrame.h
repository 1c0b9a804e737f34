#pragma once
// Puts a grabbed picture, darkened by a veil, straight into a freshly mapped
// window, all on the X server's side, and a few small pictures of the chrome
// over it. The capture overlay does this the moment its window maps, so the
// whole overlay is on screen at once; its own first paint of the whole
// display lands on the same pixels a little later. That first paint fills a
// fresh display-sized backing store, and on the first capture after a quiet
// while every page of it is new to the kernel: at 4K that is about a hundred
// milliseconds the user would otherwise look at the live screen.
// No-op off X11.
#include <QColor>
#include <QImage>
#include <QList>
#include <QPoint>

class QWindow;

namespace X11FrozenFrame {

// Draws `image` over the whole of `window`, then `veil` (a colour whose alpha
// says how much) over that. `image` must be a picture from
// X11ScreenGrabber::grab() still in its shared memory, so the server has the
// pixels already, and exactly the window's size in device pixels; the window
// must be mapped and a plain 24-bit one. False, and nothing drawn, otherwise.
bool draw(QWindow *window, const QImage &image, const QColor &veil);

// A small picture of part of the window and where it goes, in the window's
// device pixels.
struct Patch {
    QImage image;   // 32-bit (Format_RGB32 or Format_ARGB32_Premultiplied)
    QPoint at;
};

// Puts `patches` over what draw() put up, sent over the socket (they are
// small: the chrome of the first frame, a few hundred kB at most). Only
// after draw() succeeded on this window, or over a held screen the window
// mapped onto (see X11ScreenHold). False, and nothing drawn, off X11 or for
// a patch that is not 32-bit.
bool drawPatches(QWindow *window, const QList<Patch> &patches);

} // namespace X11FrozenFrame
