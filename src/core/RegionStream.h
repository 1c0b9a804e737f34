#pragma once
// A live stream of one screen region (scrolling capture and recording read
// frames from it). It lives in core because the libraries that open streams
// (capture), hand the opener around (editor) and consume frames (scroll,
// recording) sit at different levels of the library order.
#include "core/Expected.h"

#include <QCoro/QCoroTask>
#include <QImage>
#include <QObject>
#include <QRect>
#include <QRectF>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

// The device pixels a stream of `points` (relative to its display) covers on
// a display of `scale` pixels per point: each value truncated toward zero.
// Windows that must stay out of the stream are placed against this rectangle.
inline QRect regionStreamPixels(const QRectF &points, double scale)
{
    return QRect(int(points.x() * scale), int(points.y() * scale), int(points.width() * scale),
                 int(points.height() * scale));
}

// Stops the stream when stopped or destroyed; frames stop arriving after stop().
class RegionStreamHandle {
public:
    virtual ~RegionStreamHandle() = default;
    virtual void stop() = 0;
    // Frames not read because the consumer still had the stream's limit of
    // frames waiting (0 for streams that never skip).
    virtual int skippedFrames() const { return 0; }
};

// Called with each new frame, on the thread of the context object the opener was given.
using RegionFrameCallback = std::function<void(const QImage &frame)>;

// The stream, or the user-facing message of why it could not be opened.
using RegionStreamResult = Expected<std::shared_ptr<RegionStreamHandle>, QString>;

// Opens a stream of `rect` (points, top-left origin of the display) on the
// display with the X RandR output id `displayId` (none: the display that holds
// the rect). Frames are delivered on `context`'s thread.
using RegionStreamFactory = std::function<QCoro::Task<RegionStreamResult>(
    QRectF rect, std::optional<quint32> displayId, QObject *context, RegionFrameCallback onFrame)>;
