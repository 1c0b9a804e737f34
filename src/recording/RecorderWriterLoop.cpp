// The writer's thread of a recording: takes frames, sound and the owner's
// requests from the queue in order, keeps the time line, and hands both to
// the file. At stop it waits for the sound of the last moments, which the
// sources deliver later than the picture, before it finishes the file.
#include "recording/ScreenRecorderEngine.h"

#include "core/Log.h"
#include "recording/Mp4Writer.h"
#include "recording/PulseAudioSource.h"
#include "recording/RecordingAudioFeed.h"
#include "recording/RecordingTimeline.h"

#include <QCoreApplication>

#include <cerrno>
#include <chrono>
#include <pthread.h>
#include <unistd.h>

using namespace recorder;

namespace {

// How long the stop waits at most for the sound up to the stop time. A
// source that cannot go below a two-second latency delivers its sound in
// blocks that long.
constexpr qint64 kDrainUs = 2500000;
// A source that has delivered nothing for this long beyond one of its
// fragments (twenty 20-ms ones) is not waited for: a suspended sink's
// monitor, a device gone.
constexpr qint64 kQuietUs = 400000;

} // namespace

void ScreenRecorder::Engine::recorderLoop()
{
    pthread_setname_np(pthread_self(), "quorvel-rec");
    RecordingTimeline timeline(config.fps);
    ffmpeg::FramePtr last;
    std::vector<RecordingAudioFeed> feeds;
    for (size_t i = 0; i < audio.size(); ++i) {
        const int track = int(i);
        feeds.emplace_back(Mp4Writer::sampleRate, timeline.frameInterval(),
                           [this, track](const float *samples, int frames, qint64 at) {
                               writer->writeAudio(track, samples, frames, at);
                           });
    }
    auto flushAudio = [&] {
        for (RecordingAudioFeed &feed : feeds)
            feed.flush(timeline, monotonicUs());
    };
    std::optional<qint64> stopTime;
    qint64 drainUntil = 0;
    std::vector<std::optional<qint64>> lastArrival(feeds.size()); // of each source's latest sound
    // After the stop: when the writer stops waiting for sound. That is now
    // once every source has reached the stop time or has gone quiet; else
    // when the first of those still delivering would count as quiet, and
    // never past the drain's limit. Asked with the queue empty, so no sound
    // that did arrive is left behind.
    auto drainEnd = [&] {
        qint64 end = monotonicUs();
        for (size_t i = 0; i < feeds.size(); ++i) {
            const std::optional<qint64> reached = feeds[i].reached();
            if ((reached && *reached >= *stopTime) || !lastArrival[i])
                continue;
            end = std::max(end, *lastArrival[i] + audio[i]->fragmentUs() + kQuietUs);
        }
        return std::min(end, drainUntil);
    };
    for (;;) {
        Item item;
        bool drained = false;
        {
            std::unique_lock lock(mutex);
            if (stopTime) {
                while (queue.empty() || monotonicUs() >= drainUntil) {
                    const qint64 end = drainEnd();
                    const qint64 now = monotonicUs();
                    if (now >= end) {
                        drained = true;
                        break;
                    }
                    wake.wait_for(lock, std::chrono::microseconds(end - now));
                }
            } else {
                wake.wait(lock, [this] { return !queue.empty(); });
            }
            if (!drained) {
                item = std::move(queue.front());
                queue.pop_front();
                if (auto *video = std::get_if<VideoItem>(&item))
                    videoBudget.release(video->bytes);
                else if (auto *sound = std::get_if<AudioItem>(&item))
                    audioQueued -= sound->frames();
            }
        }
        if (drained) {
            stopAudio();
            for (RecordingAudioFeed &feed : feeds)
                feed.finish(timeline);
            deliver(finish(*stopTime, timeline, last.get()));
            return;
        }
        if (auto *video = std::get_if<VideoItem>(&item)) {
            const std::optional<qint64> at = timeline.video(video->raw);
            if (!at)
                continue;
            last.reset(av_frame_clone(video->frame.get()));
            const qint64 before = monotonicUs();
            if (writer->writeVideo(video->frame.get(), *at))
                ++framesWritten;
            encodeUs += monotonicUs() - before;
            flushAudio();
        } else if (auto *sound = std::get_if<AudioItem>(&item)) {
            lastArrival[size_t(sound->track)] = sound->arrived;
            feeds[size_t(sound->track)].add(std::move(sound->samples), sound->position, sound->measured, sound->arrived,
                                            timeline, monotonicUs());
        } else if (std::holds_alternative<PauseItem>(item)) {
            timeline.pause();
            flushAudio();
        } else if (std::holds_alternative<ResumeItem>(item)) {
            timeline.resume();
        } else if (auto *stop = std::get_if<StopItem>(&item)) {
            // The sources go on until their sound reaches the stop.
            stopTime = stop->now;
            drainUntil = stop->now + kDrainUs;
            for (RecordingAudioFeed &feed : feeds)
                feed.endAt(stop->now);
        } else if (std::holds_alternative<CancelItem>(item)) {
            stopAudio();
            writer.reset();
            removePart();
            deliver(unexpected(RecorderError::setupFailed(QStringLiteral("cancelled"))));
            return;
        }
    }
}

Expected<QString, RecorderError> ScreenRecorder::Engine::finish(qint64 stopTime, RecordingTimeline &timeline,
                                                                const AVFrame *last)
{
    if (!timeline.started() || !last) {
        writer.reset();
        removePart();
        return unexpected(RecorderError::setupFailed(noFrameText));
    }
    qint64 end = timeline.lastVideoTime() + timeline.frameInterval();
    if (const std::optional<qint64> at = timeline.extensionAt(stopTime)) {
        // The screen may have stopped changing long ago: the file still lasts
        // until the stop, ending on the last picture.
        ffmpeg::FramePtr copy(av_frame_clone(last));
        if (copy && writer->writeVideo(copy.get(), *at))
            ++framesWritten;
        end = std::max(end, *at);
    }
    const bool ok = writer->finish(end);
    const QString why = writer->error();
    const int code = writer->errorCode();
    writer.reset();
    ::close(part->fd);
    part->fd = -1;
    if (!ok) {
        // What reached the disk before the failure (a full disk, say) still
        // plays: it stays under its ".part" name rather than being deleted.
        qCWarning(lcCapture, "Recording could not be finished (%s); kept as %s", qUtf8Printable(why),
                  qUtf8Printable(part->path));
        part.reset();
        return unexpected(RecorderError::setupFailed(QStringLiteral("finishWriting %1").arg(code)));
    }
    QString renameError;
    const std::optional<QString> path = commitPartFile(*part, &renameError);
    // Taken before anything else can touch errno (the log below writes).
    const int renameErrno = errno;
    if (!path) {
        // The finished recording stays under its ".part" name rather than being lost.
        qCWarning(lcCapture, "Recording kept as %s: %s", qUtf8Printable(part->path), qUtf8Printable(renameError));
        return unexpected(RecorderError::setupFailed(QStringLiteral("finishWriting %1").arg(-renameErrno)));
    }
    part.reset();
    qCInfo(lcCapture, "Recording finished: %s (%lld frames)", qUtf8Printable(*path), framesWritten.load());
    return *path;
}

void ScreenRecorder::Engine::deliver(Expected<QString, RecorderError> outcome)
{
    {
        std::lock_guard lock(mutex);
        result = std::move(outcome);
    }
    QPointer<ScreenRecorder> target = owner;
    if (QCoreApplication *app = QCoreApplication::instance())
        QMetaObject::invokeMethod(
            app,
            [target] {
                if (target)
                    emit target->finishedWriting();
            },
            Qt::QueuedConnection);
}
