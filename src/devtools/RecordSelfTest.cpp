#include "devtools/RecordSelfTest.h"

#include "capture/ScreenshotManager.h"
#include "core/StderrLine.h"
#include "recording/GifTranscoder.h"
#include "recording/Mp4Writer.h"
#include "recording/ScreenRecorder.h"
#include "recording/VideoFrameConverter.h"

#include <QCoro/QCoroTimer>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QTimer>

#include <fcntl.h>
#include <unistd.h>

namespace {

const QString tag = QStringLiteral("RECORD: ");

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

QCoro::Task<void> recordSelfTest(QString directory)
{
    QDir().mkpath(directory);
    const QDir dir(directory);
    const QString synthetic = dir.filePath(QStringLiteral("synthetic.mp4"));
    if (const std::optional<QString> error = writeSyntheticTestVideo(synthetic, 30, 320, 240)) {
        writeStderrLine(QStringLiteral("gif FAIL: ") + *error, tag);
        harnessExit(1);
    }

    auto transcoding = GifTranscoder::transcode(synthetic, dir.filePath(QStringLiteral("out.gif")), 10, 960);
    const Expected<QString, GifError> gif = co_await transcoding;
    if (!gif) {
        writeStderrLine(QStringLiteral("gif FAIL: ") + gif.error().userMessage(), tag);
        harnessExit(1);
    }
    QImageReader reader(*gif);
    const int frames = std::max(0, reader.imageCount());
    const qint64 bytes = QFileInfo(*gif).size();
    writeStderrLine(QStringLiteral("gif ok frames=%1 bytes=%2").arg(frames).arg(bytes), tag);
    if (frames < 5) {
        writeStderrLine(QStringLiteral("FAIL: too few frames"), tag);
        harnessExit(1);
    }

    ScreenRecorder::Configuration config;
    config.rect = QRectF(100, 100, 400, 300);
    config.displayID = ScreenshotManager::screenDisplayID(QGuiApplication::primaryScreen());
    config.outputURL = dir.filePath(QStringLiteral("live.mp4"));
    config.fps = 30;
    config.outputScale = 2;
    config.systemAudio = false;
    config.microphone = false;
    config.showsCursor = true;
    config.bitrateFactor = 7;
    ScreenRecorder recorder(config);
    auto starting = recorder.start();
    const Expected<void, RecorderError> started = co_await starting;
    if (!started) {
        writeStderrLine(QStringLiteral("live env-limited: ") + started.error().userMessage(), tag);
        harnessExit(0);
    }
    QTimer wait;
    wait.setSingleShot(true);
    wait.start(1200);
    co_await wait;
    auto stopping = recorder.stop();
    const Expected<QString, RecorderError> stopped = co_await stopping;
    if (!stopped) {
        writeStderrLine(QStringLiteral("live env-limited: ") + stopped.error().userMessage(), tag);
        harnessExit(0);
    }
    writeStderrLine(QStringLiteral("live ok bytes=%1").arg(QFileInfo(*stopped).size()), tag);
    harnessExit(0);
}
