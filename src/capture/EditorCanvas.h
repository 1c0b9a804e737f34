#pragma once
// The editor shows an existing image (a delayed capture, an opened file, a
// history entry) in the overlay's canvas mode. The overlay shows one picture
// per display, so the image is placed on a canvas of the display's size:
// centred, never enlarged, with free bands at the top (40 pt) and the bottom
// (136 pt) for the toolbars, and at full resolution (one image pixel is one
// canvas pixel; the canvas carries a matching device pixel ratio).
#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <optional>

class QScreen;

struct EditorCanvas {
    QImage canvas;     // the whole display's picture
    QRectF imageRect;  // the image's own pixels on it, in screen points from the top-left
};

namespace editorcanvas {
inline constexpr qreal topBand = 40;
inline constexpr qreal bottomBand = 136;
inline constexpr qreal sideMargin = 48;
// The canvas keeps every pixel of the image, so a tall image on a small
// screen needs a canvas many times the screen: past this many pixels
// (256 MB at four bytes each) the editor refuses the image.
inline constexpr qint64 maxCanvasPixels = qint64(64) << 20;
} // namespace editorcanvas

// The canvas size in pixels for the image on such a screen, or nothing when
// the screen leaves no room.
std::optional<QSize> letterboxCanvasSize(const QSize &imagePixels, const QSizeF &screenSize, qreal scale);

// Why the image cannot be opened on that screen (a message for the user), or
// nothing when it can.
std::optional<QString> letterboxRefusal(const QImage &image, QScreen *screen);

// The canvas for a screen of `screenSize` points at `scale` device pixels per
// point. Nothing when the image is empty, the screen leaves no room or the
// canvas would pass maxCanvasPixels.
std::optional<EditorCanvas> letterboxImage(const QImage &image, const QSizeF &screenSize, qreal scale, bool dark);

// The same for a real screen, in the application's current appearance.
std::optional<EditorCanvas> letterboxImage(const QImage &image, QScreen *screen);

// The image turned a quarter turn clockwise (its left edge becomes the top edge).
std::optional<QImage> rotateImageClockwise(const QImage &image);
