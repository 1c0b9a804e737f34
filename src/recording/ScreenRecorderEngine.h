#pragma once
// The inside of ScreenRecorder, shared by its parts: start-up
// (ScreenRecorderStart.cpp), the grab loop (RecorderGrabLoop.cpp) and the
// writer's thread (RecorderWriterLoop.cpp). Not for other callers.
#include "recording/FfmpegSupport.h"
#include "recording/FrameQueueBudget.h"
#include "recording/RecordingFiles.h"
#include "recording/ScreenRecorder.h"

#include <QHash>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <variant>
#include <vector>

class Mp4Writer;
class PulseAudioSource;
class RecordingTimeline;
namespace platform {
class X11GrabStream;
}

namespace recorder {

// Converted frames waiting for the encoder: eight at most, and no more than
// 64 MB (five 4K frames), so a large region does not queue hundreds of MB.
constexpr size_t kVideoQueueDepth = 8;
constexpr size_t kVideoQueueBytes = size_t(64) << 20;
// Audio waiting for the writer, all tracks: 8 s of 48 kHz. Sound is small,
// and a source may hand over seconds at once (a sink that renders ahead).
constexpr qint64 kAudioQueueFrames = 8 * 48000;

qint64 monotonicUs();
extern const QString noFrameText;

struct VideoItem {
    ffmpeg::FramePtr frame;
    qint64 raw = 0;
    size_t bytes = 0;
};
struct AudioItem {
    int track = 0;
    std::vector<float> samples; // interleaved stereo
    qint64 position = 0;        // in the source's stream
    std::optional<qint64> measured;
    qint64 arrived = 0;
    qint64 frames() const { return qint64(samples.size() / 2); }
};
struct PauseItem {};
struct ResumeItem {};
struct StopItem {
    qint64 now = 0;
};
struct CancelItem {};
using Item = std::variant<VideoItem, AudioItem, PauseItem, ResumeItem, StopItem, CancelItem>;

// One tick of the capture clock, handed from the tick thread to the frame
// thread in order: whether a grab went out, and what goes with it.
struct Tick {
    qint64 stamp = 0;
    bool grabbed = false;
    bool clean = false;        // nothing drawn in the region since the last grab: no grab sent
    bool forced = false;       // sent even when equal to the last frame (pause and resume)
    bool resumeBefore = false;
    bool pauseAfter = false;
};

} // namespace recorder

struct ScreenRecorder::Engine : std::enable_shared_from_this<Engine> {
    ScreenRecorder::Configuration config;
    QPointer<ScreenRecorder> owner;

    // Set up by start(), then owned by the threads.
    QRect pixelRect;
    QSize outputSize;
    std::optional<PartFile> part;
    std::unique_ptr<Mp4Writer> writer;
    std::vector<std::unique_ptr<PulseAudioSource>> audio;
    QStringList audioTitles; // one per source, in track order
    std::unique_ptr<platform::X11GrabStream> grabStream;
    std::thread captureThread; // the tick thread: sends the grabs
    std::thread frameThread;   // compares and converts them
    std::thread recorderThread;

    std::atomic<bool> capturing{false};
    std::atomic<bool> paused{false}; // asked for by the owner; the tick thread carries it out
    std::atomic<bool> started{false};
    std::atomic<bool> stopRequested{false};
    bool abandoned = false; // the owner went away (guarded by mutex)
    bool starting = false;  // start() is setting up on a worker (guarded by mutex)

    std::mutex mutex;
    std::condition_variable wake;
    std::deque<recorder::Item> queue;
    FrameQueueBudget videoBudget{recorder::kVideoQueueDepth, recorder::kVideoQueueBytes};
    qint64 audioQueued = 0; // frames
    std::vector<bool> soundHeard; // per source: it delivered sound (guarded by mutex)
    std::condition_variable soundWake;

    std::mutex tickMutex;
    std::condition_variable tickWake;
    std::deque<recorder::Tick> ticks;
    bool ticksEnded = false;
    std::optional<Expected<QString, RecorderError>> result;

    std::atomic<qint64> grabs{0}, idle{0}, queueDrops{0}, missedTicks{0}, framesWritten{0};
    std::atomic<qint64> grabUs{0}, compareUs{0}, convertUs{0}, encodeUs{0};

    ~Engine();

    // Stops the clock and waits until every grab already sent is converted
    // and queued, so what follows in the queue comes after the last frame.
    void stopCapture();
    void stopAudio();
    void joinAll();
    void push(recorder::Item item);

    Expected<void, RecorderError> setUp(const QHash<QString, double> &scales);
    Expected<void, RecorderError> openAudio();
    Expected<void, RecorderError> startAudio();
    // Until every source has delivered (or the owner went away), bounded.
    void waitForSound();
    void captureLoop();
    void frameLoop();
    void recorderLoop();
    Expected<QString, RecorderError> finish(qint64 stopTime, RecordingTimeline &timeline, const AVFrame *last);
    void removePart();
    void deliver(Expected<QString, RecorderError> outcome);
};
