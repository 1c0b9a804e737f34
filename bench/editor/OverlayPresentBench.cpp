// Hot key to overlay on screen: how long from the start of a capture (the
// moment the hot key handler runs) until the overlay window is mapped and its
// frozen image is on the X server's screen, for the first capture after start
// and for later ones; and how much memory stays with the process once the
// sessions are over, including sessions that go down the save path (PNG
// encode on a worker thread, text recognition of the crop). Prints figures;
// run it on a private X server of the wanted size:
//   bash bench/editor/run-overlay-bench.sh
#include "capture/ScreenshotManager.h"
#include "capture/X11CaptureEngine.h"
#include "editor/KeyableOverlayWindow.h"
#include "editor/SelectionOverlayController.h"
#include "ocr/TextRecognizer.h"
#include "platform/MemoryRelease.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QScreen>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cstdio>

namespace {

// Proportional set size of this process, in kB (Linux).
long pssKb()
{
    QFile f(QStringLiteral("/proc/self/smaps_rollup"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith("Pss:"))
            return line.mid(4).trimmed().split(' ').first().toLong();
    }
    return -1;
}

double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v[v.size() / 2];
}

// Lets the event loop run for `ms` (deferred deletes, idle releases).
void settle(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
}

struct Session {
    double captureMs = 0;
    double presentMs = 0;
};

// One capture: freeze the screen, show the overlay, wait until the X server
// shows it, end the session (saving the selection when asked).
Session runSession(SelectionOverlayController &controller, QScreen *screen, QPoint probe, int index, bool save)
{
    Session s;
    QElapsedTimer t;
    t.start();
    auto captured = X11CaptureEngine::captureNow(std::nullopt);
    if (!captured) {
        std::fprintf(stderr, "capture failed\n");
        std::exit(1);
    }
    s.captureMs = t.nsecsElapsed() / 1e6;
    // Something the live screen does not show, so its arrival is unmistakable.
    QImage image = captured->image;
    image.fill(index % 2 ? Qt::white : Qt::yellow);
    const QRgb live = screen->grabWindow(0, probe.x(), probe.y(), 1, 1).toImage().pixel(0, 0);
    t.restart();
    std::optional<SelectionOutcome> outcome;
    controller.present({{screen, image}}, [&](SelectionOutcome o) { outcome = std::move(o); });
    QElapsedTimer deadline;
    deadline.start();
    while (screen->grabWindow(0, probe.x(), probe.y(), 1, 1).toImage().pixel(0, 0) == live && deadline.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    s.presentMs = t.nsecsElapsed() / 1e6;
    if (save) {
        controller.debugFinish(QRectF(100, 100, 600, 400));
        // The save path: the encode on a worker thread, the history's text
        // recognition of the picture.
        const QImage picture = outcome ? outcome->image : QImage();
        auto encoded = QtConcurrent::run(&ScreenshotManager::encodeImage, picture, ImageFormat::png);
        encoded.waitForFinished();
        bool recognised = false;
        QObject context;
        ocr::TextRecognizer::shared().recognize(picture, &context, [&](const ocr::TextRecognition &) { recognised = true; });
        while (!recognised)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    } else {
        controller.complete(SelectionOutcome::cancelled());
    }
    settle(50);
    return s;
}

} // namespace

int main(int argc, char **argv)
{
    // As the app does at start.
    MemoryRelease::configureAllocator();
    QApplication app(argc, argv);
    QScreen *screen = QGuiApplication::primaryScreen();
    const QRect geometry = screen->geometry();
    const QPoint probe(geometry.width() / 3, geometry.height() / 3);
    const int runs = 10;
    const int idleUnloadMs = 1000;   // the app waits a minute; the figures do not depend on it
    ocr::TextRecognizer::shared().setIdleUnloadMs(idleUnloadMs);

    // Warm up what the resident app has warm before any capture (the X
    // connection, shared memory, the platform plugin).
    X11CaptureEngine::captureNow(std::nullopt);
    settle(200);
    const long startPss = pssKb();

    SelectionOverlayController controller;
    // As the app does 1.5 s after start, and what an idle app gives back
    // (the app waits 20 s for it; the figures do not depend on the wait).
    controller.prewarm(QGuiApplication::screens());
    controller.setIdleReleaseMs(1000);
    settle(200);
    const long prewarmedPss = pssKb();
    const Session first = runSession(controller, screen, probe, 0, false);
    std::printf("overlay %dx%d: first capture after start: capture %.1f ms, present to on screen %.1f ms, "
                "hot key to on screen %.1f ms\n",
                geometry.width(), geometry.height(), first.captureMs, first.presentMs,
                first.captureMs + first.presentMs);

    QList<double> captureMs, presentMs, totalMs;
    for (int i = 1; i <= runs; ++i) {
        const Session s = runSession(controller, screen, probe, i, false);
        captureMs << s.captureMs;
        presentMs << s.presentMs;
        totalMs << s.captureMs + s.presentMs;
    }
    std::printf("overlay %dx%d: later captures: capture %.1f ms, present to on screen %.1f ms, hot key to on screen "
                "%.1f ms (median of %d, worst %.1f ms)\n",
                geometry.width(), geometry.height(), median(captureMs), median(presentMs), median(totalMs), runs,
                *std::max_element(totalMs.begin(), totalMs.end()));
    settle(1800);
    std::printf("overlay %dx%d: PSS at start %ld kB, prewarmed %ld kB, idle after %d cancelled sessions %ld kB\n",
                geometry.width(), geometry.height(), startPss, prewarmedPss, runs + 1, pssKb());
    // A capture after the idle release: the windows' surfaces and the
    // capture buffers are made again.
    const Session afterIdle = runSession(controller, screen, probe, 1, false);
    std::printf("overlay %dx%d: capture after the app went idle: hot key to on screen %.1f ms\n", geometry.width(),
                geometry.height(), afterIdle.captureMs + afterIdle.presentMs);

    // Sessions alternating save and cancel; memory after the first and after
    // the fiftieth, each measured once the app has gone idle.
    long afterFirst = 0;
    for (int i = 0; i < 50; ++i) {
        runSession(controller, screen, probe, i, i % 2 == 0);
        if (i == 0) {
            settle(idleUnloadMs + 800);
            afterFirst = pssKb();
        }
    }
    settle(idleUnloadMs + 800);
    const long afterFifty = pssKb();
    std::printf("overlay %dx%d: PSS idle after the first saved session %ld kB, after 50 sessions (saves and "
                "cancels alternating) %ld kB, growth %+ld kB\n",
                geometry.width(), geometry.height(), afterFirst, afterFifty, afterFifty - afterFirst);
    return 0;
}
