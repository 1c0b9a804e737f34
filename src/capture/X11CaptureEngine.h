#pragma once
// CaptureEngine over the X11 root window (MIT-SHM grabs of each display's
// RandR rectangle). X11 cannot leave single windows out of a grab, so a
// region stream shows whatever is on screen in its rectangle.
#include "capture/CaptureEngine.h"

class X11CaptureEngine : public CaptureEngine {
public:
    X11CaptureEngine() = default;

    QCoro::Task<Expected<CaptureResult, CaptureError>> captureFullScreen(std::optional<quint32> displayID) override;
    QCoro::Task<RegionStreamResult> makeRegionStream(QRectF rect, std::optional<quint32> displayID, QObject *context,
                                                     RegionFrameCallback onFrame) override;
    bool holdScreens(const OverlayFirstLook &look) override;
    void releaseScreens() override;

    // The same capture, synchronously on the calling thread (any thread).
    static Expected<CaptureResult, CaptureError> captureNow(std::optional<quint32> displayID);
};
