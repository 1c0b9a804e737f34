// The grab loop of a recording: the tick thread sends grabs on absolute
// CLOCK_MONOTONIC ticks without waiting for them; the frame thread takes the
// answers in order, skips idle frames, draws the pointer and converts the
// rest for the writer's thread.
#include "recording/ScreenRecorderEngine.h"

#include "core/Log.h"
#include "platform/X11CursorTracker.h"
#include "platform/X11DamageWatch.h"
#include "platform/X11ScreenGrabber.h"
#include "recording/VideoFrameConverter.h"

#include <QPainter>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <pthread.h>
#include <time.h>

using namespace recorder;

namespace {

void sleepUntil(qint64 us)
{
    timespec ts {};
    ts.tv_sec = time_t(us / 1000000);
    ts.tv_nsec = long(us % 1000000) * 1000;
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
    }
}

int converterThreads()
{
    return int(std::clamp(std::thread::hardware_concurrency() / 2, 1u, 4u));
}

// The pointer as drawn into one frame.
struct PointerShot {
    bool valid = false;
    QImage image;
    QPoint position;
    QPoint origin; // of the image, root pixels
    quint32 serial = 0;
};

} // namespace

void ScreenRecorder::Engine::captureLoop()
{
    pthread_setname_np(pthread_self(), "quorvel-grab");
    // The tick thread only sends grabs and waits for no answer, so an X
    // server busy with a large copy never makes it miss the next tick; the
    // frame thread takes the answers in order. When the server reports no
    // drawing in the region, the last grab still holds and nothing is copied.
    platform::X11DamageWatch damage(pixelRect);
    const qint64 interval = 1000000 / std::max(1, config.fps);
    bool capturePaused = false;
    bool forceNext = false;
    bool owed = false; // drawing was reported but its grab could not go out
    qint64 lastRequest = 0;
    qint64 next = monotonicUs();
    while (capturing) {
        sleepUntil(next);
        if (!capturing)
            break;
        next += interval;
        // Pauses begin and end here, each with a grab of its own, so a still
        // screen keeps its time up to the pause and from the resume.
        Tick tick;
        const bool wantPaused = paused;
        if (wantPaused != capturePaused) {
            forceNext = true;
            tick.pauseAfter = wantPaused;
            tick.resumeBefore = !wantPaused;
            if (!wantPaused)
                capturePaused = false;
        }
        if (!capturePaused) {
            tick.stamp = monotonicUs();
            tick.forced = forceNext;
            // Read every tick so drawing reported now is not seen again later.
            const bool drawn = damage.takeDamage() || owed;
            {
                std::lock_guard lock(tickMutex);
                // A grab at least every second all the same: drawing the server
                // does not report (some GPU drivers) still shows.
                const bool due = tick.stamp - lastRequest >= 1000000;
                if (drawn || due || tick.forced || !damage.isValid()) {
                    tick.grabbed = grabStream->request(tick.stamp);
                    owed = !tick.grabbed;
                    if (tick.grabbed) {
                        lastRequest = tick.stamp;
                        ++grabs;
                        forceNext = false;
                    } else {
                        // Every buffer is still being converted: this tick is lost,
                        // and the next one must grab even if nothing more is drawn.
                        ++missedTicks;
                    }
                } else {
                    tick.clean = true;
                }
                if (tick.grabbed || tick.clean || tick.resumeBefore || tick.pauseAfter)
                    ticks.push_back(std::move(tick));
            }
            tickWake.notify_one();
            if (wantPaused)
                capturePaused = true;
        }
        const qint64 now = monotonicUs();
        if (now - next >= interval) {
            // Late by more than a tick (a busy machine): skip the ticks long
            // past instead of grabbing in a burst. One a little late is still
            // taken, at once and with its real time.
            const qint64 behind = (now - next) / interval;
            missedTicks += behind;
            next += behind * interval;
        }
    }
}

void ScreenRecorder::Engine::frameLoop()
{
    pthread_setname_np(pthread_self(), "quorvel-frames");
    std::unique_ptr<VideoFrameConverter> converter;
    QImage previous;
    QPoint previousCursor;
    quint32 previousSerial = 0;
    bool grabFailureLogged = false;
    std::vector<uchar> saved;
    const qint64 interval = 1000000 / std::max(1, config.fps);
    qint64 lastStamp = 0;
    // Read once the grab is in: the server answers in order, so the pointer
    // is where it was when the pixels were copied.
    std::optional<platform::X11CursorTracker> cursor;
    if (config.showsCursor)
        cursor.emplace();

    auto convert = [&](QImage &image, const PointerShot &pointer) -> ffmpeg::FramePtr {
        if (!converter || converter->source() != image.size())
            converter = std::make_unique<VideoFrameConverter>(image.size(), outputSize, converterThreads());
        // The pointer is drawn into the grab and taken out again byte for
        // byte, so the grab stays comparable with the next one.
        QRect covered;
        const size_t rowBytes = size_t(image.bytesPerLine());
        if (pointer.valid) {
            const QPoint at = pointer.origin - pixelRect.topLeft();
            covered = QRect(at, pointer.image.size()).intersected(image.rect());
            if (!covered.isEmpty()) {
                const size_t width = size_t(covered.width()) * 4;
                saved.resize(width * size_t(covered.height()));
                for (int y = 0; y < covered.height(); ++y)
                    std::memcpy(saved.data() + width * size_t(y),
                                image.constScanLine(covered.top() + y) + covered.left() * 4, width);
                QPainter painter(&image);
                painter.drawImage(at, pointer.image);
            }
        }
        ffmpeg::FramePtr frame = converter->convert(image.constBits(), int(rowBytes));
        if (!covered.isEmpty()) {
            const size_t width = size_t(covered.width()) * 4;
            for (int y = 0; y < covered.height(); ++y)
                std::memcpy(image.scanLine(covered.top() + y) + covered.left() * 4, saved.data() + width * size_t(y),
                            width);
        }
        return frame;
    };

    for (;;) {
        Tick tick;
        {
            std::unique_lock lock(tickMutex);
            tickWake.wait(lock, [this] { return !ticks.empty() || ticksEnded; });
            if (ticks.empty())
                return;
            tick = std::move(ticks.front());
            ticks.pop_front();
        }
        if (tick.resumeBefore)
            push(ResumeItem{});
        if (tick.grabbed || tick.clean) {
            QImage image;
            if (tick.grabbed) {
                std::optional<platform::X11GrabStream::Frame> grabbed = grabStream->next();
                const qint64 arrived = monotonicUs();
                // From the tick to the answer: the server's copy and its queue.
                grabUs += arrived - tick.stamp;
                if (grabbed && !grabbed->image.isNull()) {
                    image = std::move(grabbed->image);
                } else if (!grabFailureLogged) {
                    qCWarning(lcCapture, "Recording grab failed: %s",
                              grabbed ? qUtf8Printable(grabbed->error) : "stream closed");
                    grabFailureLogged = true;
                }
            }
            PointerShot pointer;
            if (cursor) {
                const platform::X11CursorTracker::State &state = cursor->poll();
                pointer = PointerShot{state.valid && !state.image.isNull(), state.image, state.position,
                                      cursor->imageOrigin(), state.serial};
            }
            const bool cursorChanged =
                pointer.valid && (pointer.position != previousCursor || pointer.serial != previousSerial);
            const qint64 before = monotonicUs();
            // X11 has no idle status: a still region, or a grab equal to the
            // last one, is the idle frame. Only the pointer may have moved over
            // it, and then the last grab takes it.
            bool send = false;
            if (!image.isNull()) {
                send = tick.forced || cursorChanged || previous.size() != image.size()
                    || !VideoFrameConverter::samePixels(previous.constBits(), image.constBits(),
                                                        size_t(image.width()) * 4, size_t(image.bytesPerLine()),
                                                        image.height(), converterThreads());
                if (send)
                    previous = std::move(image);
            } else if (tick.clean) {
                send = (tick.forced || cursorChanged) && !previous.isNull();
            }
            const qint64 compared = monotonicUs();
            compareUs += compared - before;
            if (!send) {
                if (tick.clean || !image.isNull())
                    ++idle;
            } else {
                ffmpeg::FramePtr frame = convert(previous, pointer);
                convertUs += monotonicUs() - compared;
                if (frame) {
                    const size_t bytes = size_t(frame->buf[0] ? frame->buf[0]->size : 0);
                    // A grab shows what was drawn at some moment since the tick
                    // before it, half a tick earlier on average: dated there, a
                    // flash and the beep played with it stay together instead of
                    // a sampling delay apart. The first frame and the pause and
                    // resume frames keep their own time, and no frame goes before
                    // the one ahead of it.
                    const qint64 at = (tick.forced || lastStamp == 0)
                        ? tick.stamp
                        : std::max(tick.stamp - interval / 2, lastStamp + 1);
                    lastStamp = at;
                    push(VideoItem{std::move(frame), at, bytes});
                }
                if (pointer.valid) {
                    previousCursor = pointer.position;
                    previousSerial = pointer.serial;
                }
            }
        }
        if (tick.pauseAfter)
            push(PauseItem{});
    }
}
