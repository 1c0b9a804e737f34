// Prints the figures of the capture-to-file path at the current X screen
// size: the still grab, the PNG encode (at the level the app uses, and at
// zlib's default for comparison) and capture to a complete file on disk.
// Run through bench/capture/run.sh, which starts its own Xvfb per size.
#include "BenchScene.h"
#include "capture/PngEncoder.h"
#include "capture/ScreenshotManager.h"
#include "capture/X11CaptureEngine.h"
#include "platform/X11ScreenGrabber.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QImageWriter>
#include <QSaveFile>
#include <QScreen>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <thread>
#include <vector>

namespace {

double medianMs(int runs, const std::function<void()> &work)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        work();
        times.push_back(t.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

QByteArray pngAtLevel(const QImage &image, int level)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (level >= 0)
        writer.setCompression(level);
    writer.write(QImage(image.constBits(), image.width(), image.height(), image.bytesPerLine(), QImage::Format_RGB32));
    return bytes;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    BenchScene scene;
    scene.setGeometry(QGuiApplication::primaryScreen()->geometry());
    scene.show();
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 800)
        app.processEvents(QEventLoop::AllEvents, 50);

    auto &grabber = platform::X11ScreenGrabber::shared();
    const QRect root = grabber.rootGeometry();
    std::printf("screen %dx%d, MIT-SHM %s\n", root.width(), root.height(), grabber.usesShm() ? "yes" : "no");

    QImage frame;
    const double grabMs = medianMs(30, [&] { frame = *grabber.grab(root); });
    std::printf("still grab (MIT-SHM, opaque ARGB32 premultiplied): %.2f ms median of 30\n", grabMs);
    const double engineMs = medianMs(30, [&] { frame = X11CaptureEngine::captureNow(std::nullopt)->image; });
    std::printf("engine captureNow (display lookup + grab): %.2f ms\n", engineMs);
    grabber.setShmAllowed(false);
    const double getImageMs = medianMs(10, [&] { frame = *grabber.grab(root); });
    grabber.setShmAllowed(true);
    std::printf("still grab (GetImage fallback): %.2f ms\n", getImageMs);

    frame = X11CaptureEngine::captureNow(std::nullopt)->image;
    // Qt's writer takes compression on a 0-100 scale (value * 9 / 91 is the
    // zlib level): -1 is libpng's default (zlib 6), 11 is zlib level 1.
    for (int level : {-1, 11}) {
        QByteArray bytes;
        const double ms = medianMs(5, [&] { bytes = pngAtLevel(frame, level); });
        std::printf("PNG encode, QImageWriter %s: %7.1f ms, %6.0f KiB\n",
                    level < 0 ? "default (zlib 6)" : "zlib 1        ", ms, bytes.size() / 1024.0);
    }
    for (int threads : {1, 2}) {
        QByteArray bytes;
        const double ms = medianMs(5, [&] { bytes = *PngEncoder::encode(frame, 1, threads); });
        std::printf("PNG encode, strip-parallel zlib 1, %d thread%s: %7.1f ms, %6.0f KiB\n", threads,
                    threads == 1 ? " " : "s", ms, bytes.size() / 1024.0);
    }
    QByteArray appBytes;
    const double appEncode = medianMs(5, [&] { appBytes = *ScreenshotManager::encodeImage(frame, ImageFormat::png); });
    std::printf("PNG encode as the app does (strip-parallel, %u cores): %.1f ms, %.0f KiB\n",
                std::max(1u, std::thread::hardware_concurrency()), appEncode, appBytes.size() / 1024.0);

    QTemporaryDir dir;
    int n = 0;
    const double toFile = medianMs(7, [&] {
        const CaptureResult r = *X11CaptureEngine::captureNow(std::nullopt);
        ScreenshotManager::writeImage(r.image, ImageFormat::png, dir.filePath(QStringLiteral("shot-%1.png").arg(n++)),
                                      true);
    });
    std::printf("capture to complete PNG on disk: %.1f ms median of 7\n", toFile);
    return 0;
}
