#include "capture/ClipboardImage.h"

#include "capture/HistoryStore.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImageReader>
#include <QMimeData>
#include <QPointer>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

namespace ClipboardImage {

namespace {

QByteArray pngOf(const QImage &image)
{
    QByteArray png;
    QBuffer out(&png);
    out.open(QIODevice::WriteOnly);
    if (!image.save(&out, "PNG"))
        return {};
    return png;
}

// Whether the clipboard still holds what this app put there as `held`.
bool stillHolds(const QPointer<QMimeData> &held)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    return held && clipboard->ownsClipboard() && clipboard->mimeData() == held.data();
}

} // namespace

void copy(const QImage &image)
{
    auto *data = new QMimeData;
    data->setImageData(image);
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->setMimeData(data);
    const QPointer<QMimeData> held(data);
    // The picture stays shared with the clipboard's copy until it is swapped.
    QTimer::singleShot(compactAfterMs, clipboard, [held, image] {
        if (!stillHolds(held))
            return;
        QtConcurrent::run([image] { return pngOf(image); }).then(qApp, [held](const QByteArray &png) {
            // Someone copied meanwhile, or the encoding failed: leave it.
            if (png.isEmpty() || !stillHolds(held))
                return;
            auto *compact = new QMimeData;
            compact->setData(QStringLiteral("image/png"), png);
            QGuiApplication::clipboard()->setMimeData(compact);
        });
    });
}

std::optional<QImage> current()
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    const QMimeData *mime = clipboard->mimeData();
    // Our own copy, still as pixels in its first seconds.
    if (mime && clipboard->ownsClipboard() && mime->hasImage())
        return qvariant_cast<QImage>(mime->imageData());
    return decode(mime);
}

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
