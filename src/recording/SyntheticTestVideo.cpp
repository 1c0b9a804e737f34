#include "recording/SyntheticTestVideo.h"

#include "recording/Mp4Writer.h"
#include "recording/VideoFrameConverter.h"

#include <QColor>
#include <QFile>
#include <QImage>
#include <QPainter>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

QImage syntheticFrame(int index, int count, int width, int height)
{
    const double t = double(index) / double(count);
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor::fromRgbF(float(t), 0.4f, float(1 - t)));
    QPainter painter(&image);
    // y = 100 from the bottom edge, as the frame's bottom-up coordinates put it.
    painter.fillRect(QRectF((width - 40) * t, height - 100 - 40, 40, 40), Qt::white);
    return image;
}

} // namespace

std::optional<QString> writeSyntheticTestVideo(const QString &path, int frameCount, double width, double height)
{
    const QSize size{int(width), int(height)};
    QFile::remove(path);
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0)
        return QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(strerror(errno)));
    Mp4WriterSettings settings;
    settings.size = size;
    settings.fps = 15;
    settings.bitRate = 1000000;
    QString error;
    std::unique_ptr<Mp4Writer> writer = Mp4Writer::open(fd, settings, &error);
    if (!writer) {
        ::close(fd);
        return error;
    }
    VideoFrameConverter converter(size, size, 1);
    for (int i = 0; i < frameCount; ++i) {
        const QImage image = syntheticFrame(i, frameCount, size.width(), size.height());
        ffmpeg::FramePtr frame = converter.convert(image.constBits(), int(image.bytesPerLine()));
        if (frame && !writer->writeVideo(frame.get(), qint64(i) * 1000000 / 15))
            break;
    }
    writer->finish(qint64(frameCount) * 1000000 / 15);
    ::close(fd);
    return std::nullopt;
}
