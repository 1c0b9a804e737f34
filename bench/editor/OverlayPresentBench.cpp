// Hot key to overlay on screen: how long from the start of a capture (the
// moment the hot key handler runs, which holds the displays under the
// overlay's first look as the app's capture flow does) until the frozen image
// under the veil is on the X server's screen, for the first capture after start
// and for later ones; and how much memory stays with the process once the
// sessions are over, including sessions that go down the save path (PNG
// encode on a worker thread, text recognition of the crop). Three moments are
// timed: the frozen frame on screen, the whole overlay on screen (the hint
// line over the veiled frame), and our own first paint on screen (the server
// may have put the overlay up before it). The app's idle
// timers (20 s for the overlay's surfaces and the capture buffers the idle
// app does not keep, a minute
// for the text recognition engine) are shortened to a second: the figures
// are the same, only sooner. Prints figures; run it on a private X server of
// the wanted size:
//   bash bench/editor/run-overlay-bench.sh
// QUORVEL_BENCH_SMAPS=/some/prefix keeps /proc/self/smaps at each memory
// figure (prefix-start.txt, ...) to see which mappings hold the memory.
#include "capture/ScreenshotManager.h"
#include "capture/X11CaptureEngine.h"
#include "editor/KeyableOverlayWindow.h"
#include "editor/SelectionOverlayController.h"
#include "ocr/TextRecognizer.h"
#include "platform/FreshMemory.h"
#include "platform/MemoryRelease.h"
#include "platform/X11Connection.h"
#include "platform/X11ScreenGrabber.h"
#include "support/PaintSpy.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QScreen>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>

#include <xcb/xcb.h>

namespace {

// This process's memory (Linux), in kB: the proportional set size, split into
// what we allocated (anonymous memory and shared-memory segments: heap, images,
// X buffers) and the pages of mapped files (libraries, fonts). The file part
// moves with whatever else runs: on a desktop other Qt programs share our
// libraries' pages and take their part of them, on a quiet test server
// nothing does and we carry them whole. The allocated part does not move.
struct Memory {
    long pss = -1;
    long own = -1;  // Pss_Anon + Pss_Shmem
    long file = -1; // Pss_File
};

Memory memoryNow()
{
    Memory m;
    QFile f(QStringLiteral("/proc/self/smaps_rollup"));
    if (!f.open(QIODevice::ReadOnly))
        return m;
    long anon = 0, shmem = 0;
    const auto value = [](const QByteArray &line) {
        return line.mid(line.indexOf(':') + 1).trimmed().split(' ').first().toLong();
    };
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith("Pss:"))
            m.pss = value(line);
        else if (line.startsWith("Pss_Anon:"))
            anon = value(line);
        else if (line.startsWith("Pss_Shmem:"))
            shmem = value(line);
        else if (line.startsWith("Pss_File:"))
            m.file = value(line);
    }
    m.own = anon + shmem;
    return m;
}

QByteArray text(const Memory &m)
{
    return QByteArray::number(m.pss) + " kB (allocated " + QByteArray::number(m.own) + " kB, files "
        + QByteArray::number(m.file) + " kB)";
}

void keepSmaps(const char *stage)
{
    const QByteArray prefix = qgetenv("QUORVEL_BENCH_SMAPS");
    if (prefix.isEmpty())
        return;
    QFile in(QStringLiteral("/proc/self/smaps"));
    QFile out(QString::fromLocal8Bit(prefix) + QLatin1Char('-') + QLatin1String(stage) + QStringLiteral(".txt"));
    if (in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly))
        out.write(in.readAll());
}

// What the X server shows now, read on a connection of the benchmark's own:
// on Qt's, the question would queue behind our own paint and could not tell
// when the server itself put the frozen frame up; and the app's grabber
// keeps its buffers for the captures, which the probe's small ones must not
// push out.
std::optional<QImage> shown(QRect rect)
{
    static platform::X11ScreenGrabber probe;
    return probe.grab(rect);
}

QRgb shownPixel(QPoint probe)
{
    const std::optional<QImage> pixel = shown(QRect(probe, QSize(1, 1)));
    return pixel ? pixel->pixel(0, 0) : 0;
}

// Watches the screen from its own thread, so a long paint on the GUI thread
// cannot hide when the server put something up: the moment the frozen frame
// (a colour the live screen does not show) reaches `probe`, and the moment
// the hint line shows in `band` (the frozen frame is one flat colour, so the
// band under the veil is too until the hint's text is drawn over it).
class ScreenWatch {
public:
    ScreenWatch(const QElapsedTimer &clock, QPoint probe, QRect band, QRgb live)
    {
        m_thread = std::thread([this, clock, probe, band, live] {
            while (!m_stop && m_chromeNs < 0) {
                if (m_frameNs < 0 && shownPixel(probe) != live)
                    m_frameNs = clock.nsecsElapsed();
                if (m_frameNs >= 0 && bandHasText(band))
                    m_chromeNs = clock.nsecsElapsed();
                std::this_thread::sleep_for(std::chrono::microseconds(500));
            }
        });
    }
    ~ScreenWatch()
    {
        m_stop = true;
        m_thread.join();
    }
    // Milliseconds from the clock's start, once seen (waits up to 5 s).
    double frameMs() const { return waitFor(m_frameNs); }
    double chromeMs() const { return waitFor(m_chromeNs); }

private:
    static bool bandHasText(QRect band)
    {
        const std::optional<QImage> pixels = shown(band);
        if (!pixels)
            return false;
        const QRgb first = pixels->pixel(0, 0);
        for (int y = 0; y < pixels->height(); ++y) {
            const auto *row = reinterpret_cast<const QRgb *>(pixels->constScanLine(y));
            for (int x = 0; x < pixels->width(); ++x) {
                if (row[x] != first)
                    return true;
            }
        }
        return false;
    }
    static double waitFor(const std::atomic<qint64> &ns)
    {
        QElapsedTimer deadline;
        deadline.start();
        while (ns < 0 && deadline.elapsed() < 5000)
            QThread::msleep(1);
        return ns / 1e6;
    }

    std::atomic<qint64> m_frameNs{-1};
    std::atomic<qint64> m_chromeNs{-1};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v[v.size() / 2];
}

// Paints the whole root one flat colour. A fresh Xvfb has never written most
// of its screen memory: the first window drawn over it then pays the kernel a
// fault for every page of the screen (about 40 ms at 1080p here), once in the
// server's life. A user's X server has drawn its screen many times over
// before any capture, so the benchmark's does too before it times one.
void paintRootOnce()
{
    xcb_connection_t *c = platform::qtXcbConnection();
    if (!c)
        return;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const uint32_t grey = 0x808080;
    xcb_change_window_attributes(c, root, XCB_CW_BACK_PIXEL, &grey);
    xcb_clear_area(c, 0, root, 0, 0, 0, 0);
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

// How long this machine takes to make a display's worth of fresh memory
// present, in huge pages on four threads as the grab does: what a capture
// after an idle release pays before its pixels can land. On a virtual
// machine whose host took back memory the guest freed a while ago, this
// is a trap to the host for every 4 kB.
double freshMemoryMs(size_t bytes)
{
    const FreshMemory::HugeMapping memory = FreshMemory::mapHuge(bytes);
    if (!memory.bits)
        return -1;
    QElapsedTimer t;
    t.start();
    FreshMemory::prefault(memory.bits, memory.size);
    const double ms = t.nsecsElapsed() / 1e6;
    FreshMemory::unmapHuge(memory);
    return ms;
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
    double frameMs = 0;     // from the hot key until the frozen frame is on screen
    double overlayMs = 0;   // until the whole overlay is on screen (the hint line over the veiled frame)
    double paintedMs = 0;   // until our own first paint is on screen
};

QByteArray text(const Session &s)
{
    return QByteArray("capture ") + QByteArray::number(s.captureMs, 'f', 1) + " ms; hot key to frame on screen "
        + QByteArray::number(s.frameMs, 'f', 1) + " ms, to whole overlay on screen "
        + QByteArray::number(s.overlayMs, 'f', 1) + " ms, to our own first paint on screen "
        + QByteArray::number(s.paintedMs, 'f', 1) + " ms";
}

// One capture: freeze the screen, show the overlay, wait until the X server
// shows it, end the session (saving the selection when asked).
Session runSession(SelectionOverlayController &controller, QScreen *screen, QPoint probe, int index, bool save)
{
    Session s;
    const QRect display = screen->geometry();
    // Where the hint line is: centred text just above the bottom edge.
    const QRect hintBand(display.left(), display.bottom() - 40, display.width(), 26);
    // The probe's look at the live screen is not part of the capture.
    const QRgb live = shownPixel(probe);
    QElapsedTimer clock;
    clock.start();
    std::optional<SelectionOutcome> outcome;
    {
        ScreenWatch watch(clock, probe, hintBand, live);
        // As the app's capture flow does: the displays held under the first
        // look, the grab, the overlay, the hold let go.
        X11CaptureEngine engine;
        const bool held = engine.holdScreens(controller.firstLook(false));
        auto captured = X11CaptureEngine::captureNow(std::nullopt);
        if (!captured) {
            std::fprintf(stderr, "capture failed\n");
            std::exit(1);
        }
        s.captureMs = clock.nsecsElapsed() / 1e6;
        // Without a hold, something the live screen does not show, so the
        // server's frame is unmistakable; painted into the grabbed picture
        // itself, which stays where the grab put it, as the app's does.
        QImage image = std::move(captured->image);
        if (!held)
            image.fill(index % 2 ? Qt::white : Qt::yellow);
        controller.screensHeld = held;
        controller.present({{screen, image}}, [&](SelectionOutcome o) { outcome = std::move(o); });
        if (held)
            engine.releaseScreens();
        testsupport::PaintSpy spy;
        if (!controller.windows().isEmpty() && controller.windows().first()->contentView())
            controller.windows().first()->contentView()->installEventFilter(&spy);
        QElapsedTimer deadline;
        deadline.start();
        // The paint and the flush of its pixels run in one go; a grab after
        // it is a round trip behind the flush, so by its answer the server
        // has put those pixels up.
        while (!spy.painted && deadline.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        (void)screen->grabWindow(0, probe.x(), probe.y(), 1, 1);
        s.paintedMs = clock.nsecsElapsed() / 1e6;
        s.frameMs = watch.frameMs();
        s.overlayMs = watch.chromeMs();
    }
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

    paintRootOnce();
    // Warm up what the resident app has warm before any capture (the X
    // connection, shared memory, the platform plugin).
    X11CaptureEngine::captureNow(std::nullopt);
    settle(200);
    const Memory startMemory = memoryNow();
    keepSmaps("start");

    SelectionOverlayController controller;
    // As the app does 1.5 s after start, and what an idle app gives back
    // (the app waits 20 s for it; the figures do not depend on the wait).
    controller.prewarm(QGuiApplication::screens());
    controller.setIdleReleaseMs(1000);
    settle(200);
    const Memory prewarmedMemory = memoryNow();
    keepSmaps("prewarmed");
    // The first hot key mostly comes long after start: by then the app has
    // gone idle once and let go of the pages the warm-up touched.
    settle(1300);
    const Memory prewarmedIdleMemory = memoryNow();
    keepSmaps("prewarmed-idle");
    const Session first = runSession(controller, screen, probe, 0, false);
    std::printf("overlay %dx%d: first capture after start (the app idle): %s\n", geometry.width(),
                geometry.height(), text(first).constData());

    QList<Session> later;
    for (int i = 1; i <= runs; ++i)
        later << runSession(controller, screen, probe, i, false);
    const auto medianOf = [&later](double Session::*figure) {
        QList<double> v;
        for (const Session &s : std::as_const(later))
            v << s.*figure;
        return median(v);
    };
    const auto worstOf = [&later](double Session::*figure) {
        double worst = 0;
        for (const Session &s : std::as_const(later))
            worst = std::max(worst, s.*figure);
        return worst;
    };
    Session typical;
    typical.captureMs = medianOf(&Session::captureMs);
    typical.frameMs = medianOf(&Session::frameMs);
    typical.overlayMs = medianOf(&Session::overlayMs);
    typical.paintedMs = medianOf(&Session::paintedMs);
    std::printf("overlay %dx%d: later captures: %s (medians of %d; worst whole overlay %.1f ms)\n", geometry.width(),
                geometry.height(), text(typical).constData(), runs, worstOf(&Session::overlayMs));
    settle(1800);
    keepSmaps("idle-cancelled");
    std::printf("overlay %dx%d: PSS at start %s, prewarmed %s, prewarmed and idle %s, idle after %d cancelled "
                "sessions %s\n",
                geometry.width(), geometry.height(), text(startMemory).constData(),
                text(prewarmedMemory).constData(), text(prewarmedIdleMemory).constData(), runs + 1,
                text(memoryNow()).constData());
    // A capture after the idle release: the windows' surfaces are made
    // again, and the capture buffer too where the display is too large for
    // the idle app to keep it.
    const Session afterIdle = runSession(controller, screen, probe, 1, false);
    std::printf("overlay %dx%d: capture after the app went idle: %s\n", geometry.width(), geometry.height(),
                text(afterIdle).constData());

    // Sessions alternating save and cancel; memory after the first and after
    // the fiftieth, each measured once the app has gone idle.
    Memory afterFirst;
    for (int i = 0; i < 50; ++i) {
        runSession(controller, screen, probe, i, i % 2 == 0);
        if (i == 0) {
            settle(idleUnloadMs + 800);
            afterFirst = memoryNow();
            keepSmaps("after-first-save");
        }
    }
    settle(idleUnloadMs + 800);
    const Memory afterFifty = memoryNow();
    keepSmaps("after-fifty");
    std::printf("overlay %dx%d: PSS idle after the first saved session %s, after 50 sessions (saves and cancels "
                "alternating) %s, growth %+ld kB (allocated %+ld kB)\n",
                geometry.width(), geometry.height(), text(afterFirst).constData(), text(afterFifty).constData(),
                afterFifty.pss - afterFirst.pss, afterFifty.own - afterFirst.own);
    // A few seconds idle, as before the captures above that found no buffer.
    QList<double> fresh;
    for (int i = 0; i < 3; ++i) {
        settle(3000);
        fresh << freshMemoryMs(size_t(geometry.width()) * size_t(geometry.height()) * 4);
    }
    std::printf("overlay %dx%d: fresh memory for one display's picture made present after a few idle seconds: "
                "%.1f ms (median of 3; part of every capture that finds no buffer kept)\n",
                geometry.width(), geometry.height(), median(fresh));
    return 0;
}
