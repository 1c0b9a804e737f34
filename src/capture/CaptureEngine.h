#pragma once
// The seam between the capture flows and the screen: a still capture of one
// whole display, and a live stream of a rectangle of one display. The X11
// implementation is X11CaptureEngine; tests stand in their own.
#include "core/CaptureTypes.h"
#include "core/Expected.h"
#include "core/RegionStream.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QRectF>

#include <optional>

class CaptureEngine {
public:
    virtual ~CaptureEngine() = default;

    // The display with the identifier (its RandR output), or the first display
    // when the identifier is absent or matches none; its whole picture at
    // device pixels, mode fullScreen, captured now. Never on the GUI thread.
    virtual QCoro::Task<Expected<CaptureResult, CaptureError>> captureFullScreen(std::optional<quint32> displayID) = 0;

    // A running stream of `rect` (points, relative to the display's top-left
    // corner) of the display, at most 15 frames per second, delivered on
    // `context`'s thread. Fails with a message meant for the log.
    virtual QCoro::Task<RegionStreamResult> makeRegionStream(QRectF rect, std::optional<quint32> displayID,
                                                             QObject *context, RegionFrameCallback onFrame) = 0;

    // Freezes every display as it is now, for the overlay about to open,
    // until releaseScreens(): captures meanwhile read the frozen pictures,
    // and each shows `look` over its display as soon as its pixels are read.
    // False where the screens cannot be frozen this way; captures then read
    // the live screen as usual.
    virtual bool holdScreens(const OverlayFirstLook &look)
    {
        (void)look;
        return false;
    }
    virtual void releaseScreens() {}
};

namespace captureengine {

// Frames per second of a region stream, and how many frames may wait for the
// consumer before new ones are dropped.
inline constexpr int regionStreamFps = 15;
inline constexpr int regionStreamQueueDepth = 8;

// A rectangle in points of a display scaled to whole device pixels (each
// value truncated toward zero), still relative to the display.
QRect scaledRect(const QRectF &points, double scale);

} // namespace captureengine
