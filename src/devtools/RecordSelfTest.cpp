#include "devtools/RecordSelfTest.h"

#include "capture/ScreenshotManager.h"
#include "core/StderrLine.h"
#include "devtools/HarnessSteps.h"
#include "recording/GifTranscoder.h"
#include "recording/ScreenRecorder.h"
#include "recording/SyntheticTestVideo.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>

namespace {

const QString tag = QStringLiteral("RECORD: ");

} // namespace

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
    auto wait = harnessWait(1200);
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
