#include "OpenedImage.h"

#include "DeepLinks.h"

#include <QFileInfo>
#include <QImageReader>

namespace deeplinks {

QString OpenImageError::userMessage() const
{
    switch (kind) {
    case Kind::invalidPath:
        return QStringLiteral("图片路径无效，无法打开");
    case Kind::unreadable:
        return QStringLiteral("无法读取这个文件，可能已被移动或未授予访问权限");
    case Kind::undecodable:
        return QStringLiteral("无法打开这张图片");
    }
    return {};
}

Expected<QImage, OpenImageError> loadImageForEditor(const QString &pathText)
{
    const auto url = resolveImageFileURL(pathText);
    if (!url)
        return unexpected(OpenImageError{OpenImageError::Kind::invalidPath});
    const QString path = url->toLocalFile();
    const QFileInfo info(path);
    if (!info.exists() || !info.isReadable())
        return unexpected(OpenImageError{OpenImageError::Kind::unreadable});
    // Only regular files: a FIFO or a device would block or never end.
    if (!info.isFile())
        return unexpected(OpenImageError{OpenImageError::Kind::undecodable});

    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    const QSize size = reader.size();
    if (size.isValid() && qint64(size.width()) * size.height() * 4 > maxDecodedImageBytes)
        return unexpected(OpenImageError{OpenImageError::Kind::undecodable});
    // The reader's own limit is in megabytes and process-wide; keep it at ours.
    if (QImageReader::allocationLimit() < int(maxDecodedImageBytes / (1024 * 1024)))
        QImageReader::setAllocationLimit(int(maxDecodedImageBytes / (1024 * 1024)));
    QImage image = reader.read();
    if (image.isNull())
        return unexpected(OpenImageError{OpenImageError::Kind::undecodable});
    if (image.format() != QImage::Format_ARGB32_Premultiplied && image.format() != QImage::Format_RGB32)
        image = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                              : QImage::Format_RGB32);
    return image;
}

} // namespace deeplinks
