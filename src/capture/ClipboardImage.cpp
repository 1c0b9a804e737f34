#include "capture/ClipboardImage.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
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

} // namespace ClipboardImage
