#pragma once
// The image another program put on the clipboard. Any program can put
// anything there, so only PNG and TIFF are read, through a reader that
// refuses images beyond the app's 512 MB allocation limit.
#include <QImage>

#include <optional>

class QMimeData;

namespace ClipboardImage {

// "image/png", else "image/tiff". A PNG that does not decode is not retried
// as TIFF, and no other form (Qt's own image object included) is taken.
std::optional<QImage> decode(const QMimeData *mime);

// Decodes `data` as `format` ("png", "tiff") within the limit; none when it
// is not such an image or too large.
std::optional<QImage> decodeBytes(const QByteArray &data, const QByteArray &format);

} // namespace ClipboardImage
