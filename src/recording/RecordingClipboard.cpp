#include "recording/RecordingClipboard.h"

#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

QMimeData *recordingMimeData(const QString &path)
{
    auto *data = new QMimeData;
    const QUrl url = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
    data->setUrls({url});
    data->setData(QStringLiteral("x-special/gnome-copied-files"), "copy\n" + url.toEncoded());
    if (QFileInfo(path).suffix().toLower() == QLatin1String("gif")) {
        QFile file(path);
        if (file.size() <= maxClipboardGifBytes && file.open(QIODevice::ReadOnly)) {
            const QByteArray bytes = file.read(maxClipboardGifBytes + 1);
            if (bytes.size() <= maxClipboardGifBytes && !bytes.isEmpty())
                data->setData(QStringLiteral("image/gif"), bytes);
        }
    }
    return data;
}
