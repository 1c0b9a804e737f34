#include "capture/ScreenshotManager.h"

#include "capture/PngEncoder.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImageWriter>
#include <QSaveFile>

#include <mutex>

// File naming, encoding and writing of captures. Kept apart from the flows:
// it runs on worker threads and needs nothing but Qt.

namespace {

// zlib level for PNG screenshots. Screens are large flat areas and text:
// level 1 writes files within a few percent of the default level's size in
// about 60 % of its time (bench/capture).
constexpr int kPngZlibLevel = 1;

// Picking a free name and committing the file happen under one lock, so two
// saves in the same second never pick the same name.
std::mutex &nameMutex()
{
    static std::mutex m;
    return m;
}

bool isOpaque(const QImage &image)
{
    if (!image.hasAlphaChannel())
        return true;
    if (image.format() != QImage::Format_ARGB32_Premultiplied && image.format() != QImage::Format_ARGB32)
        return false;
    for (int y = 0; y < image.height(); ++y) {
        const auto *row = reinterpret_cast<const quint32 *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if ((row[x] >> 24) != 0xFF)
                return false;
        }
    }
    return true;
}

QString writeError(const QString &path, const QString &reason)
{
    return QStringLiteral("无法写入“%1”（%2）").arg(path, reason);
}

// Encodes and writes atomically. With `pickFreeName` the name is made unique
// in its folder first. Returns the written path or the user-facing reason.
} // namespace

Expected<QString, QString> ScreenshotManager::writeImage(const QImage &image, ImageFormat format, QString path,
                                                       bool pickFreeName)
{
    auto bytes = ScreenshotManager::encodeImage(image, format);
    if (!bytes)
        return unexpected(bytes.error().userMessage());
    std::lock_guard lock(nameMutex());
    if (pickFreeName) {
        const QFileInfo info(path);
        path = ScreenshotManager::freeFilePath(info.absolutePath(), info.fileName());
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return unexpected(writeError(path, file.errorString()));
    if (file.write(*bytes) != bytes->size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return unexpected(writeError(path, reason));
    }
    if (!file.commit())
        return unexpected(writeError(path, file.errorString()));
    return path;
}


QString ScreenshotManager::fileExtension(ImageFormat format)
{
    switch (format) {
    case ImageFormat::png: return QStringLiteral("png");
    case ImageFormat::jpeg: return QStringLiteral("jpg");
    case ImageFormat::tiff: return QStringLiteral("tiff");
    }
    return QStringLiteral("png");
}

QString ScreenshotManager::screenshotFileName(ImageFormat format, const QDateTime &date)
{
    return QStringLiteral("Quorvel ") + date.toString(QStringLiteral("yyyy-MM-dd HH.mm.ss")) + QLatin1Char('.')
        + fileExtension(format);
}

std::optional<ImageFormat> ScreenshotManager::formatForFileName(const QString &fileName)
{
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix == QLatin1String("png"))
        return ImageFormat::png;
    if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg"))
        return ImageFormat::jpeg;
    if (suffix == QLatin1String("tif") || suffix == QLatin1String("tiff"))
        return ImageFormat::tiff;
    return std::nullopt;
}

QString ScreenshotManager::freeFilePath(const QString &folder, const QString &name)
{
    const QDir dir(folder);
    QString candidate = dir.filePath(name);
    if (!QFileInfo::exists(candidate))
        return candidate;
    const QFileInfo info(name);
    const QString base = info.completeBaseName();
    const QString suffix = info.suffix();
    for (int n = 2;; ++n) {
        candidate = dir.filePath(suffix.isEmpty() ? QStringLiteral("%1 %2").arg(base).arg(n)
                                                  : QStringLiteral("%1 %2.%3").arg(base).arg(n).arg(suffix));
        if (!QFileInfo::exists(candidate))
            return candidate;
    }
}

Expected<QByteArray, CaptureError> ScreenshotManager::encodeImage(const QImage &image, ImageFormat format)
{
    if (image.isNull())
        return unexpected(CaptureError::imageEncodingFailed());
    if (format == ImageFormat::png) {
        // Our own strip-parallel writer: Qt's runs on one core and is the
        // slowest step of a capture (bench/capture).
        if (std::optional<QByteArray> png = PngEncoder::encode(image, kPngZlibLevel))
            return std::move(*png);
        return unexpected(CaptureError::imageEncodingFailed());
    }
    QImage source = image;
    // JPEG has no alpha; TIFF keeps it only when some pixel is not opaque.
    // Opaque premultiplied pixels are already valid RGB32 pixels: view the
    // same memory as RGB32 instead of converting it.
    if (source.hasAlphaChannel() && isOpaque(source)
        && (source.format() == QImage::Format_ARGB32_Premultiplied || source.format() == QImage::Format_ARGB32))
        source = QImage(image.constBits(), image.width(), image.height(), image.bytesPerLine(), QImage::Format_RGB32);
    else if (format == ImageFormat::jpeg && source.hasAlphaChannel())
        source = source.convertToFormat(QImage::Format_RGB32);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format == ImageFormat::jpeg ? "jpeg" : "tiff");
    if (!writer.write(source) || bytes.isEmpty())
        return unexpected(CaptureError::imageEncodingFailed());
    return bytes;
}
