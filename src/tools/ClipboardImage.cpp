#include "tools/ClipboardImage.h"

#include "capture/HistoryStore.h"

#include <QBuffer>
#include <QImageReader>
#include <QMimeData>

namespace ClipboardImage {

std::optional<QImage> decodeBytes(const QByteArray &data, const QByteArray &format)
{
    if (data.isEmpty())
        return std::nullopt;
    QByteArray bytes = data;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return std::nullopt;
    QImageReader reader(&buffer, format);
    reader.setDecideFormatFromContent(false);
    // The limit is the reader's process-wide one, the app's 512 MB everywhere;
    // the declared size is checked first so an absurd header costs nothing.
    QImageReader::setAllocationLimit(HistoryStore::imageAllocationLimitMB);
    const QSize declared = reader.size();
    if (declared.isValid() && qint64(declared.width()) * declared.height() * 4 > qint64(HistoryStore::imageAllocationLimitMB) * 1024 * 1024)
        return std::nullopt;
    QImage image;
    if (!reader.read(&image) || image.isNull())
        return std::nullopt;
    return image;
}

std::optional<QImage> decode(const QMimeData *mime)
{
    if (!mime)
        return std::nullopt;
    if (mime->hasFormat(QStringLiteral("image/png")))
        return decodeBytes(mime->data(QStringLiteral("image/png")), "png");
    if (mime->hasFormat(QStringLiteral("image/tiff")))
        return decodeBytes(mime->data(QStringLiteral("image/tiff")), "tiff");
    return std::nullopt;
}

} // namespace ClipboardImage
