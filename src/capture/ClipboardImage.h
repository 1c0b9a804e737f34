#pragma once
// Pictures on the clipboard, both ways.
#include <QImage>

#include <optional>

class QMimeData;

namespace ClipboardImage {

// Puts a capture on the clipboard. On X11 the app, as the clipboard's owner,
// serves the picture to every paste until someone else copies, so it holds
// it all that time: as pixels that is 8 MB for a 1080p screenshot, half of
// what the idle app holds besides. After a few quiet seconds the pixels give
// way to their PNG form, a few hundred kB, which is what pastes ask for.
void copy(const QImage &image);

// How long the pixels are kept before the PNG form replaces them.
inline constexpr int compactAfterMs = 5000;

// The picture on the clipboard now: the app's own copy as it holds it,
// else what another program put there, through decode().
std::optional<QImage> current();

// The image another program put on the clipboard. Any program can put
// anything there, so only "image/png", else "image/tiff", is read, through a
// reader that refuses images beyond the app's 512 MB allocation limit. A PNG
// that does not decode is not retried as TIFF, and no other form (Qt's own
// image object included) is taken.
std::optional<QImage> decode(const QMimeData *mime);

// Decodes `data` as `format` ("png", "tiff") within the limit; none when it
// is not such an image or too large.
std::optional<QImage> decodeBytes(const QByteArray &data, const QByteArray &format);

} // namespace ClipboardImage
