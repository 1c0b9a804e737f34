#pragma once
// What the selection overlay hands to a scrolling capture: the only way the
// capture reaches the overlay and the capture engine.
#include "core/RegionStream.h"

#include <QCoro/QCoroTask>
#include <QImage>
#include <QPointer>
#include <QRectF>
#include <QScreen>

#include <functional>
#include <optional>

struct ScrollCaptureRequest {
    QRectF region;               // the selection, points relative to its screen's top-left corner
    QPointer<QScreen> screen;
    // Opens the region stream of `region` (points of the same screen; the
    // capture may stream less than the selection) on the screen's own
    // display; frames are delivered on `context`'s thread.
    std::function<QCoro::Task<RegionStreamResult>(QRectF region, QObject *context, RegionFrameCallback onFrame)>
        startStream;
    // Called exactly once: the stitched image, or none when cancelled. A
    // non-empty `notice` says the image is known to be incomplete (for the
    // message that reports the saved capture).
    std::function<void(std::optional<QImage> image, QString notice)> onComplete;
};
