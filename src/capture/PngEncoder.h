#pragma once
// A PNG encoder that deflates horizontal strips of the image on several
// threads. Qt's PNG writer runs one zlib stream on one core, which for a 4K
// screenshot takes about 300 ms; the strips are compressed independently and
// joined into one valid zlib stream (each ends on a byte boundary with a sync
// flush, checksums combined), so the file is an ordinary PNG.
#include <QByteArray>
#include <QImage>

#include <optional>

namespace PngEncoder {

// Opaque images are written as RGB, others as RGBA (straight alpha). `threads`
// 0 means one per core. Nothing when the image is null.
std::optional<QByteArray> encode(const QImage &image, int zlibLevel = 1, int threads = 0);

} // namespace PngEncoder
