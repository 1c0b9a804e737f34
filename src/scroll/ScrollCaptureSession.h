#pragma once
// One scrolling capture, from the selection the overlay hands over until a
// tall image (or nothing) goes back: the border, heads-up and preview
// windows, the region stream feeding the stitch worker, the automatic
// scroller and the ways out ("完成", automatic scrolling reaching the bottom,
// "取消", Esc, a stream that cannot start, the app quitting).
//
// The stream, the Esc grab and the automatic scroller end on every way out.
// Everything here runs on the GUI thread; the worker's snapshots and image
// come back by queued calls and are dropped once the session has finished.
#include "platform/EscapeKeyGrab.h"
#include "scroll/AutoScrollDriver.h"
#include "scroll/ScrollCaptureRequest.h"
#include "scroll/ScrollChromeWindows.h"
#include "scroll/ScrollHUDState.h"
#include "scroll/ScrollStitchWorker.h"

#include <QObject>
#include <QPointer>
#include <QRect>

#include <functional>
#include <memory>


class ScrollCaptureSession : public QObject {
    Q_OBJECT
public:
    // The device-pixel height below which the automatic switch is off: one
    // wheel notch (60 to 120 px) could skip past a shorter region.
    static constexpr int minimumAutoScrollPixels = 240;
    // Between the overlay going away and the stream's first frame, for the
    // uncovered windows to repaint.
    static constexpr int settleMs = 150;

    struct Seams {
        // Whether synthetic wheel clicks can be sent (XTEST present).
        std::function<bool()> canSynthesizeScroll;
        // Builds the automatic scroller for a region in global points.
        std::function<AutoScrollDriver *(QRect regionGlobal, QObject *parent)> makeDriver;
    };
    static Seams systemSeams();

    ScrollCaptureSession(ScrollCaptureRequest request, Seams seams = systemSeams(), QObject *parent = nullptr);
    ~ScrollCaptureSession() override;

    // A session that deletes itself once it has delivered.
    static ScrollCaptureSession *launch(ScrollCaptureRequest request);

    void start();
    void finish(bool cancelled);
    void toggleAutoScroll();
    void applySnapshot(const ScrollStitchWorker::Snapshot &snapshot);

    ScrollHUDState &hudState() { return m_hudState; }
    ScrollStitchWorker *worker() const { return m_worker.get(); }
    bool isFinished() const { return m_finished; }
    bool hasStream() const { return m_stream != nullptr; }
    // What the stream captures (the region, less a heads-up panel inside it).
    QRectF streamRegion() const { return m_streamRegion; }
    ScrollHudPanel *hudPanel() const { return m_hud; }
    ScrollBorderWindow *borderWindow() const { return m_border; }
    ScrollPreviewWindow *previewWindow() const { return m_preview; }
    AutoScrollDriver *autoScroller() const { return m_driver; }

    // The stream opener's answer (a handle, or why it could not open).
    void streamOpened(RegionStreamResult result);

private:
    void showChrome();
    void deliver(std::optional<QImage> image, const QString &notice = {});
    void stopEverything();

    ScrollCaptureRequest m_request;
    Seams m_seams;
    ScrollHUDState m_hudState;
    ScrollStitchWorker::Pointer m_worker;
    std::shared_ptr<RegionStreamHandle> m_stream;
    QPointer<ScrollBorderWindow> m_border;
    QPointer<ScrollHudPanel> m_hud;
    QPointer<ScrollPreviewWindow> m_preview;
    QPointer<EscapeKeyGrab> m_escape;
    QPointer<AutoScrollDriver> m_driver;
    QRectF m_streamRegion;
    double m_scale = 1.0;
    bool m_started = false;
    bool m_finished = false;
    bool m_delivered = false;
    bool m_ownsItself = false;
    int m_lastStitchedHeight = 0;
};
