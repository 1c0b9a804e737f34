// Hot key to overlay on screen: how long from the start of a capture (the
// moment the hot key handler runs) until the overlay window is mapped and its
// frozen image is on the X server's screen, and how much memory a session adds.
// Prints figures; run it on a private X server of the wanted size:
//   bash bench/editor/run-overlay-bench.sh
#include "capture/X11CaptureEngine.h"
#include "editor/KeyableOverlayWindow.h"
#include "editor/SelectionOverlayController.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QScreen>
#include <QThread>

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

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QScreen *screen = QGuiApplication::primaryScreen();
    const QRect geometry = screen->geometry();
    const QPoint probe(geometry.width() / 3, geometry.height() / 3);
    const int runs = 10;

    // Warm up the paths the app has warm while resident (fonts, plugins, SHM).
    X11CaptureEngine::captureNow(std::nullopt);

    SelectionOverlayController controller;
    QList<double> captureMs, presentMs, totalMs;
    long idlePss = 0, sessionPss = 0;
    for (int i = 0; i < runs + 1; ++i) {
        QCoreApplication::processEvents();
        const long before = pssKb();
        QElapsedTimer t;
        t.start();
        auto captured = X11CaptureEngine::captureNow(std::nullopt);
        if (!captured) {
            std::fprintf(stderr, "capture failed\n");
            return 1;
        }
        const double tCapture = t.nsecsElapsed() / 1e6;
        // Something the live screen does not show, so its arrival is unmistakable.
        QImage image = captured->image;
        image.fill(i % 2 ? Qt::white : Qt::yellow);
        const QRgb live = screen->grabWindow(0, probe.x(), probe.y(), 1, 1).toImage().pixel(0, 0);
        t.restart();
        controller.present({{screen, image}}, [](SelectionOutcome) {});
        // On screen = the X server's pixel under the probe changed.
        QElapsedTimer deadline;
        deadline.start();
        while (screen->grabWindow(0, probe.x(), probe.y(), 1, 1).toImage().pixel(0, 0) == live &&
               deadline.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        const double tPresent = t.nsecsElapsed() / 1e6;
        const long during = pssKb();
        controller.complete(SelectionOutcome::cancelled());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        QThread::msleep(100);
        QCoreApplication::processEvents();
        if (i == 0) {
            // The first session after start creates the windows and their
            // backing stores; later ones reuse them.
            std::printf("overlay %dx%d: first session after start: present to on screen %.1f ms\n",
                        geometry.width(), geometry.height(), tPresent);
            continue;
        }
        captureMs << tCapture;
        presentMs << tPresent;
        totalMs << tCapture + tPresent;
        idlePss = before;
        sessionPss = std::max(sessionPss, during - before);
    }
    std::printf("overlay %dx%d: capture %.1f ms, present to on screen %.1f ms, hot key to on screen %.1f ms "
                "(median of %d); PSS idle %ld kB, a session adds %ld kB\n",
                geometry.width(), geometry.height(), median(captureMs), median(presentMs), median(totalMs), runs,
                idlePss, sessionPss);
    return 0;
}
