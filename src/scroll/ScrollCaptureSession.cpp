#include "scroll/ScrollCaptureSession.h"

#include "core/Log.h"
#include "platform/EscapeKeyGrab.h"
#include "platform/X11WindowHints.h"
#include "platform/XTestWheel.h"
#include "scroll/AutoScrollDriver.h"
#include "scroll/ScrollChromeLayout.h"
#include "scroll/ScrollChromeWindows.h"
#include "ui/ThemeButton.h"

#include <QCoreApplication>
#include <QCoro/QCoroTimer>
#include <QGuiApplication>
#include <QScreen>

#include <chrono>

namespace {

QString rectText(const QRect &r)
{
    return QStringLiteral("(%1, %2, %3, %4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// A plain coroutine (not a member) so that its frame owns copies of what it
// uses and never touches a session that has gone away meanwhile.
QCoro::Task<void> openStream(QPointer<ScrollCaptureSession> session,
                             std::function<QCoro::Task<RegionStreamResult>(QRectF, QObject *, RegionFrameCallback)> open,
                             QRectF region, ScrollStitchWorker *worker)
{
    // The overlay's windows were just unmapped: let the server handle that
    // and the uncovered windows repaint before the first frame is read.
    X11WindowHints::syncWithServer();
    auto settle = QCoro::sleepFor(std::chrono::milliseconds(ScrollCaptureSession::settleMs));
    co_await settle;
    if (!session || session->isFinished())
        co_return;
    // The worker is the frames' context: Qt drops a frame whose worker is gone.
    auto opening = open(region, worker, [worker](const QImage &frame) { worker->ingest(frame); });
    RegionStreamResult result = co_await opening;
    if (!session) {
        if (result)
            (*result)->stop();
        co_return;
    }
    session->streamOpened(std::move(result));
}

} // namespace

ScrollCaptureSession::Seams ScrollCaptureSession::systemSeams()
{
    return Seams{[] { return XTestWheel::available(); },
                 [](QRect region, QObject *parent) {
                     return new AutoScrollDriver(region, AutoScrollDriver::systemEnvironment(), parent);
                 }};
}

ScrollCaptureSession::ScrollCaptureSession(ScrollCaptureRequest request, Seams seams, QObject *parent)
    : QObject(parent), m_request(std::move(request)), m_seams(std::move(seams)), m_worker(ScrollStitchWorker::create()),
      m_streamRegion(m_request.region)
{
    // Quitting is a way out too: the Esc grab, the scroller and the stream
    // must not outlive the session's windows.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { finish(true); });
}

ScrollCaptureSession::~ScrollCaptureSession()
{
    stopEverything();
    // The stream is stopped: no frame can reach the worker any more.
    m_worker.reset();
}

ScrollCaptureSession *ScrollCaptureSession::launch(ScrollCaptureRequest request)
{
    auto *session = new ScrollCaptureSession(std::move(request));
    session->m_ownsItself = true;
    session->start();
    return session;
}

void ScrollCaptureSession::start()
{
    if (m_started || m_finished)
        return;
    m_started = true;
    if (!m_request.screen || !m_request.startStream) {
        qCCritical(lcCapture) << "Scroll capture has no screen to stream";
        finish(true);
        return;
    }
    m_scale = m_request.screen->devicePixelRatio();
    const int pixelHeight = regionStreamPixels(m_request.region, m_scale).height();
    if (pixelHeight < minimumAutoScrollPixels)
        m_hudState.setAutoScrollAvailability(false, ScrollStatus::tooShortTip);

    showChrome();

    m_escape = new EscapeKeyGrab(this);
    connect(m_escape, &EscapeKeyGrab::pressed, this, [this] { finish(true); });

    QPointer<ScrollCaptureSession> self(this);
    m_worker->onUpdate = [self](const ScrollStitchWorker::Snapshot &snapshot) {
        // On the worker's thread: hand a copy to the GUI thread, where the
        // pointer is checked.
        QMetaObject::invokeMethod(
            qApp,
            [self, snapshot] {
                if (self)
                    self->applySnapshot(snapshot);
            },
            Qt::QueuedConnection);
    };
    openStream(self, m_request.startStream, m_streamRegion, m_worker.get());
    qCInfo(lcCapture) << "Scroll capture session started";
}

void ScrollCaptureSession::showChrome()
{
    using namespace ScrollChromeLayout;
    QScreen *screen = m_request.screen;
    const QRect screenGeometry = screen->geometry();
    const QPoint origin = screenGeometry.topLeft();
    QPointer<ScrollCaptureSession> self(this);

    m_hud = new ScrollHudPanel(
        &m_hudState, [self] { if (self) self->toggleAutoScroll(); }, [self] { if (self) self->finish(true); },
        [self] { if (self) self->finish(false); });
    const HudPlacement hud = placeHud(m_request.region, QSizeF(screenGeometry.size()), m_hud->visibleSize());
    m_streamRegion = hud.streamRegion;
    const QRect cutout = streamCutout(regionStreamPixels(m_streamRegion, m_scale), m_scale).translated(origin);

    m_border = new ScrollBorderWindow(cutout);
    prepareScrollChrome(m_border, borderFrame(cutout), cutout);

    const QRect hudWindow = hud.visible.translated(origin).marginsAdded(m_hud->shadowMargins());
    prepareScrollChrome(m_hud, hudWindow, cutout);

    const PreviewPlacement preview =
        placePreview(m_request.region, QSizeF(screenGeometry.size()), cutout.translated(-origin));
    if (preview.visible) {
        m_preview = new ScrollPreviewWindow(&m_hudState, preview.panelHeight);
        prepareScrollChrome(m_preview, preview.visible->translated(origin).marginsAdded(m_preview->shadowMargins()),
                            cutout);
        m_preview->show();
    }
    m_border->show();
    m_hud->show();
    m_hud->raise();
    const QWidget *sw = m_hud->autoSwitch();
    const QWidget *done = m_hud->doneButton();
    qCInfo(lcCapture).noquote() << "Scroll HUD placed at" << rectText(m_hud->geometry()) << "auto switch at"
                                << rectText(QRect(sw->mapToGlobal(QPoint(0, 0)), sw->size())) << "done at"
                                << rectText(QRect(done->mapToGlobal(QPoint(0, 0)), done->size())) << "stream"
                                << rectText(regionStreamPixels(m_streamRegion, m_scale));
}

void ScrollCaptureSession::streamOpened(RegionStreamResult result)
{
    if (!result) {
        qCCritical(lcCapture, "Scroll stream start failed: %s", qUtf8Printable(result.error()));
        finish(true);
        return;
    }
    if (m_finished) {
        // Finished while the stream was opening: it must not run on.
        (*result)->stop();
        return;
    }
    m_stream = std::move(*result);
}

void ScrollCaptureSession::applySnapshot(const ScrollStitchWorker::Snapshot &snapshot)
{
    if (m_finished)
        return;
    m_hudState.setHeightText(QStringLiteral("%1 px").arg(snapshot.totalHeight));
    m_hudState.setIsFull(snapshot.isFull);
    if (snapshot.totalHeight > m_lastStitchedHeight) {
        m_lastStitchedHeight = snapshot.totalHeight;
        if (m_driver)
            m_driver->noteGrowth();
    }
    if (snapshot.isFull)
        m_hudState.setStatusText(ScrollStatus::full);
    else if (snapshot.failureStreak > 0)
        // From the first frame that did not join: X11 sends only changed
        // frames, so a burst of wheel clicks that jumps more than a screen
        // may leave just one or two, and the image stops growing at once.
        m_hudState.setStatusText(ScrollStatus::failing);
    else if (m_driver && m_driver->isRunning())
        m_hudState.setStatusText(ScrollStatus::automatic);
    else
        m_hudState.setStatusText(ScrollStatus::manual);
    if (!snapshot.preview.isNull())
        m_hudState.setPreview(snapshot.preview);
}

void ScrollCaptureSession::toggleAutoScroll()
{
    if (m_finished)
        return;
    if (m_driver && m_driver->isRunning()) {
        m_driver->stop();
        m_hudState.setIsAutoScrolling(false);
        m_hudState.setStatusText(ScrollStatus::manual);
        return;
    }
    if (!m_hudState.canAutoScroll())
        return;
    if (!m_seams.canSynthesizeScroll || !m_seams.canSynthesizeScroll()) {
        m_hudState.setStatusText(ScrollStatus::noXTest);
        return;
    }
    if (!m_driver) {
        const QPoint origin = m_request.screen ? m_request.screen->geometry().topLeft() : QPoint();
        const QRect regionGlobal = m_streamRegion.toAlignedRect().translated(origin);
        m_driver = m_seams.makeDriver(regionGlobal, this);
    }
    QPointer<ScrollCaptureSession> self(this);
    m_driver->onBottom = [self] {
        if (!self)
            return;
        self->m_hudState.setIsAutoScrolling(false);
        self->finish(false);
    };
    m_driver->onTakeover = [self] {
        if (!self)
            return;
        self->m_hudState.setIsAutoScrolling(false);
        self->m_hudState.setStatusText(ScrollStatus::takenOver);
    };
    m_driver->start();
    m_hudState.setIsAutoScrolling(true);
    m_hudState.setStatusText(ScrollStatus::automatic);
}

void ScrollCaptureSession::stopEverything()
{
    if (m_driver) {
        m_driver->stop();
        // Possibly inside the scroller's own tick: let it return first.
        m_driver->deleteLater();
        m_driver = nullptr;
    }
    if (m_stream) {
        m_stream->stop();
        qCInfo(lcCapture, "Scroll stream stopped, %d frames skipped", m_stream->skippedFrames());
        m_stream.reset();
    }
    if (m_escape) {
        m_escape->deleteLater();
        m_escape = nullptr;
    }
    // Possibly inside a click of one of them: hidden now, deleted later.
    for (QWidget *w : {static_cast<QWidget *>(m_border.data()), static_cast<QWidget *>(m_hud.data()),
                       static_cast<QWidget *>(m_preview.data())}) {
        if (w) {
            w->hide();
            w->deleteLater();
        }
    }
    m_border = nullptr;
    m_hud = nullptr;
    m_preview = nullptr;
}

void ScrollCaptureSession::finish(bool cancelled)
{
    if (m_finished)
        return;
    m_finished = true;
    stopEverything();
    if (cancelled) {
        deliver(std::nullopt);
        return;
    }
    QPointer<ScrollCaptureSession> self(this);
    m_worker->compose([self](std::optional<QImage> image, bool joined) {
        QMetaObject::invokeMethod(
            qApp,
            [self, image = std::move(image), joined] {
                if (self)
                    self->deliver(image, image && !joined ? ScrollStatus::incompleteNotice : QString());
            },
            Qt::QueuedConnection);
    });
}

void ScrollCaptureSession::deliver(std::optional<QImage> image, const QString &notice)
{
    if (m_delivered)
        return;
    m_delivered = true;
    qCInfo(lcCapture, "Scroll capture finished: %s%s",
           image ? qPrintable(QStringLiteral("%1x%2").arg(image->width()).arg(image->height())) : "nothing",
           notice.isEmpty() ? "" : ", last frames not joined");
    if (m_request.onComplete)
        m_request.onComplete(std::move(image), notice);
    if (m_ownsItself)
        deleteLater();
}
