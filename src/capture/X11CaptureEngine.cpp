#include "capture/X11CaptureEngine.h"

#include "core/Log.h"
#include "platform/MemoryRelease.h"
#include "platform/X11ScreenGrabber.h"

#include <QCoro/QCoroFuture>
#include <QGuiApplication>
#include <QMetaObject>
#include <QPointer>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>

namespace captureengine {

QRect scaledRect(const QRectF &points, double scale)
{
    return regionStreamPixels(points, scale);
}

} // namespace captureengine

namespace {

struct LookedUp {
    platform::X11Display display;
    double scale = 1.0; // device pixels per Qt point on this display
};

// The display with the identifier, else the first one; the errors the
// flows show when there is none or the screen cannot be read.
Expected<LookedUp, CaptureError> lookUpDisplay(std::optional<quint32> displayID)
{
    auto &grabber = platform::X11ScreenGrabber::shared();
    if (!grabber.isConnected() || !grabber.probe())
        return unexpected(CaptureError::permissionDenied());
    const QList<platform::X11Display> displays = grabber.displays();
    if (displays.isEmpty())
        return unexpected(CaptureError::displayNotFound());
    LookedUp found{displays.first(), 1.0};
    if (displayID) {
        for (const platform::X11Display &d : displays) {
            if (d.id == *displayID) {
                found.display = d;
                break;
            }
        }
    }
    return found;
}

// Device pixels per point of the QScreen that shows this display.
double displayScale(const QString &displayName)
{
    for (QScreen *s : QGuiApplication::screens()) {
        if (s->name() == displayName)
            return s->devicePixelRatio();
    }
    return 1.0;
}

// One running region stream: a timer on its own thread grabs the rectangle
// and posts each new frame to the consumer's thread.
class X11RegionStream final : public RegionStreamHandle {
public:
    X11RegionStream(QRect pixelRect, QObject *context, RegionFrameCallback onFrame)
        : m_state(std::make_shared<State>())
    {
        m_state->rect = pixelRect;
        m_state->context = context;
        m_state->onFrame = std::move(onFrame);
        m_thread.setObjectName(QStringLiteral("quorvel-region-stream"));
        auto state = m_state;
        QObject::connect(&m_thread, &QThread::started, [state] {
            auto *timer = new QTimer;
            timer->setTimerType(Qt::PreciseTimer);
            timer->setInterval(1000 / captureengine::regionStreamFps);
            QObject::connect(timer, &QTimer::timeout, [state] { tick(state); });
            QObject::connect(QThread::currentThread(), &QThread::finished, timer, &QObject::deleteLater);
            timer->start();
            tick(state);
        });
        m_thread.start();
    }

    ~X11RegionStream() override { stop(); }

    int skippedFrames() const override { return m_state->skipped.load(); }

    void stop() override
    {
        m_state->stopped = true;
        if (m_thread.isRunning()) {
            m_thread.quit();
            m_thread.wait();
        }
    }

private:
    struct State {
        QRect rect;
        QPointer<QObject> context;
        RegionFrameCallback onFrame;
        std::atomic<bool> stopped{false};
        std::atomic<int> waiting{0};
        std::atomic<bool> failed{false};
        std::atomic<int> skipped{0};
        QImage previous;
    };

    static void tick(const std::shared_ptr<State> &state)
    {
        if (state->stopped)
            return;
        // The consumer is behind: skip this frame rather than pile them up.
        if (state->waiting.load() >= captureengine::regionStreamQueueDepth) {
            ++state->skipped;
            return;
        }
        QString error;
        std::optional<QImage> frame = platform::X11ScreenGrabber::shared().grab(state->rect, &error);
        if (!frame) {
            // The region left the screen (a display was unplugged) or the
            // server went away: report it once, like a stream the system ended.
            if (!state->failed.exchange(true))
                qCCritical(lcCapture, "Region stream stopped: %s", qUtf8Printable(error));
            return;
        }
        state->failed = false;
        // Nothing changed on screen: the consumer already has this picture.
        const QImage &prev = state->previous;
        if (prev.size() == frame->size() && prev.bytesPerLine() == frame->bytesPerLine()
            && std::memcmp(prev.constBits(), frame->constBits(), size_t(frame->sizeInBytes())) == 0)
            return;
        state->previous = *frame;
        QObject *context = state->context.data();
        if (!context)
            return;
        ++state->waiting;
        QMetaObject::invokeMethod(context, [state, image = *frame] {
            --state->waiting;
            if (!state->stopped)
                state->onFrame(image);
        }, Qt::QueuedConnection);
    }

    std::shared_ptr<State> m_state;
    QThread m_thread;
};

} // namespace

Expected<CaptureResult, CaptureError> X11CaptureEngine::captureNow(std::optional<quint32> displayID)
{
    // The library pages an idle release took out come back while the
    // server grabs; the overlay about to show needs most of them.
    MemoryRelease::restoreIdlePages();
    auto found = lookUpDisplay(displayID);
    if (!found)
        return unexpected(found.error());
    QString error;
    std::optional<QImage> image =
        platform::X11ScreenGrabber::shared().grabUnderLook(found->display.geometry, &error);
    if (!image)
        return unexpected(CaptureError::captureFailed(error));
    return CaptureResult{std::move(*image), CaptureMode::fullScreen, QDateTime::currentDateTime()};
}

bool X11CaptureEngine::holdScreens(const OverlayFirstLook &look)
{
    platform::HeldLook held;
    held.veil = look.veil;
    for (const OverlayFirstLook::Picture &p : look.pictures)
        held.pictures << platform::HeldLook::Picture{p.image, p.at};
    return platform::X11ScreenGrabber::shared().hold(held);
}

void X11CaptureEngine::releaseScreens()
{
    platform::X11ScreenGrabber::shared().releaseHold();
}

QCoro::Task<Expected<CaptureResult, CaptureError>> X11CaptureEngine::captureFullScreen(std::optional<quint32> displayID)
{
    // The grab itself takes a few milliseconds; off the GUI thread so a slow
    // server never stalls the interface.
    QFuture<Expected<CaptureResult, CaptureError>> job = QtConcurrent::run(&X11CaptureEngine::captureNow, displayID);
    Expected<CaptureResult, CaptureError> result = co_await job;
    co_return result;
}

QCoro::Task<RegionStreamResult> X11CaptureEngine::makeRegionStream(QRectF rect, std::optional<quint32> displayID,
                                                                  QObject *context, RegionFrameCallback onFrame)
{
    QFuture<Expected<LookedUp, CaptureError>> lookup = QtConcurrent::run(&lookUpDisplay, displayID);
    const Expected<LookedUp, CaptureError> found = co_await lookup;
    if (!found)
        co_return unexpected(found.error().userMessage());
    // Points to pixels with this display's own scale: on X11 the scale picks
    // the grabbed area, so a larger scale of another screen would grab the
    // wrong pixels.
    const double scale = displayScale(found->display.name);
    QRect pixels = captureengine::scaledRect(rect, scale);
    if (pixels.isEmpty())
        co_return unexpected(QStringLiteral("empty region"));
    pixels.translate(found->display.geometry.topLeft());
    auto handle = std::make_shared<X11RegionStream>(pixels, context, std::move(onFrame));
    qCInfo(lcCapture, "Region stream started %ldx%ld@%dfps", long(pixels.width()), long(pixels.height()),
           captureengine::regionStreamFps);
    co_return std::shared_ptr<RegionStreamHandle>(std::move(handle));
}
