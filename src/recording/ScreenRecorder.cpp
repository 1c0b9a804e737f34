#include "recording/ScreenRecorder.h"

#include "capture/CaptureEngine.h"
#include "core/Log.h"
#include "platform/X11CursorTracker.h"
#include "platform/X11DamageWatch.h"
#include "platform/X11ScreenGrabber.h"
#include "recording/FrameQueueBudget.h"
#include "recording/Mp4Writer.h"
#include "recording/PulseAudioSource.h"
#include "recording/RecordingFiles.h"
#include "recording/RecordingTimeline.h"
#include "recording/VideoFrameConverter.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroSignal>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QtConcurrent>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <pthread.h>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <variant>
#include <vector>

namespace {

// Converted frames waiting for the encoder: eight at most, and no more than
// 64 MB (five 4K frames), so a large region does not queue hundreds of MB.
constexpr size_t kVideoQueueDepth = 8;
constexpr size_t kVideoQueueBytes = size_t(64) << 20;
// Grabs in flight or being converted: enough to ride out an X server busy for
// a few frames, bounded by memory (four 4K grabs).
constexpr size_t kGrabBufferBytes = size_t(160) << 20;
constexpr int kMinGrabBuffers = 3;
constexpr int kMaxGrabBuffers = 6;
constexpr size_t kAudioQueueDepth = 200; // 4 s of 20 ms fragments
const QString noFrameText = QStringLiteral("未采集到任何画面（屏幕录制服务可能异常）");

qint64 monotonicUs()
{
    timespec ts {};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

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

struct VideoItem {
    ffmpeg::FramePtr frame;
    qint64 raw = 0;
    size_t bytes = 0;
};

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

// The pointer as drawn into one frame.
struct PointerShot {
    bool valid = false;
    QImage image;
    QPoint position;
    QPoint origin; // of the image, root pixels
    quint32 serial = 0;
};
struct AudioItem {
    int track = 0;
    std::vector<float> samples;
    int frames = 0;
    qint64 raw = 0;
};
struct PauseItem {};
struct ResumeItem {};
struct StopItem {
    qint64 now = 0;
};
struct CancelItem {};
using Item = std::variant<VideoItem, AudioItem, PauseItem, ResumeItem, StopItem, CancelItem>;

} // namespace

QString RecorderError::userMessage() const
{
    return QStringLiteral("录制启动失败：") + text;
}

struct ScreenRecorder::Engine : std::enable_shared_from_this<Engine> {
    ScreenRecorder::Configuration config;
    QPointer<ScreenRecorder> owner;

    // Set up by start(), then owned by the threads.
    QRect pixelRect;
    QSize outputSize;
    std::optional<PartFile> part;
    std::unique_ptr<Mp4Writer> writer;
    std::vector<std::unique_ptr<PulseAudioSource>> audio;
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
    std::deque<Item> queue;
    FrameQueueBudget videoBudget{kVideoQueueDepth, kVideoQueueBytes};
    size_t audioQueued = 0;

    std::mutex tickMutex;
    std::condition_variable tickWake;
    std::deque<Tick> ticks;
    bool ticksEnded = false;
    std::optional<Expected<QString, RecorderError>> result;

    std::atomic<qint64> grabs{0}, idle{0}, queueDrops{0}, missedTicks{0}, framesWritten{0};
    std::atomic<qint64> grabUs{0}, compareUs{0}, convertUs{0}, encodeUs{0};

    ~Engine() { joinAll(); }

    static void joinOrDetach(std::thread &thread)
    {
        if (!thread.joinable())
            return;
        if (thread.get_id() == std::this_thread::get_id())
            thread.detach();
        else
            thread.join();
    }

    // Stops the clock and waits until every grab already sent is converted
    // and queued, so what follows in the queue comes after the last frame.
    void stopCapture()
    {
        capturing = false;
        joinOrDetach(captureThread);
        {
            std::lock_guard lock(tickMutex);
            ticksEnded = true;
        }
        tickWake.notify_all();
        joinOrDetach(frameThread);
    }

    void joinAll()
    {
        stopCapture();
        for (auto &source : audio)
            source->stop();
        if (recorderThread.joinable()) {
            if (recorderThread.get_id() == std::this_thread::get_id())
                recorderThread.detach();
            else
                recorderThread.join();
        }
    }

    void push(Item item)
    {
        {
            std::lock_guard lock(mutex);
            if (auto *video = std::get_if<VideoItem>(&item)) {
                if (!videoBudget.admit(video->bytes)) {
                    ++queueDrops;
                    return;
                }
            } else if (std::holds_alternative<AudioItem>(item)) {
                if (audioQueued >= kAudioQueueDepth)
                    return;
                ++audioQueued;
            }
            queue.push_back(std::move(item));
        }
        wake.notify_one();
    }

    Expected<void, RecorderError> setUp(const QHash<QString, double> &scales);
    void captureLoop();
    void frameLoop();
    void recorderLoop();
    Expected<QString, RecorderError> finish(qint64 stopTime, RecordingTimeline &timeline, const AVFrame *last);
    void removePart();
    void deliver(Expected<QString, RecorderError> outcome);
};

void ScreenRecorder::Engine::removePart()
{
    if (!part)
        return;
    if (part->fd >= 0)
        ::close(part->fd);
    ::unlink(QFile::encodeName(part->path).constData());
    part.reset();
}

Expected<void, RecorderError> ScreenRecorder::Engine::setUp(const QHash<QString, double> &scales)
{
    auto failed = [](const QString &text) { return unexpected(RecorderError::setupFailed(text)); };
    platform::X11ScreenGrabber &grabber = platform::X11ScreenGrabber::shared();
    if (!grabber.isConnected())
        return failed(QStringLiteral("找不到显示器"));
    const QList<platform::X11Display> displays = grabber.displays();
    std::optional<platform::X11Display> display;
    for (const platform::X11Display &candidate : displays) {
        if (!config.displayID || candidate.id == *config.displayID) {
            display = candidate;
            break;
        }
    }
    // A display that went away is not silently swapped for another one.
    if (!display)
        return failed(QStringLiteral("找不到显示器"));
    const double scale = scales.value(display->name, 1.0);
    pixelRect = captureengine::scaledRect(config.rect, scale)
                    .translated(display->geometry.topLeft())
                    .intersected(display->geometry);
    outputSize = recordingPixelSize(config.rect, config.outputScale);
    if (pixelRect.isEmpty() || outputSize.isEmpty())
        return failed(QStringLiteral("录制区域无效"));
    QString why;
    // One pixel tells whether the screen may be read, without leaving a
    // region-sized buffer in the app's grab pool.
    if (!grabber.grab(QRect(pixelRect.topLeft(), QSize(1, 1)), &why)) {
        qCWarning(lcCapture, "Recording cannot read the screen: %s", qUtf8Printable(why));
        return failed(why);
    }

    // Audio first: a missing device must not leave a file behind.
    if (config.systemAudio) {
        auto source = PulseAudioSource::open(PulseAudioSource::Kind::system, &why);
        if (!source) {
            qCWarning(lcCapture, "System audio unavailable: %s", qUtf8Printable(why));
            return failed(QStringLiteral("系统声音不可用"));
        }
        audio.push_back(std::move(source));
    }
    if (config.microphone) {
        auto source = PulseAudioSource::open(PulseAudioSource::Kind::microphone, &why);
        if (!source) {
            qCWarning(lcCapture, "No microphone: %s", qUtf8Printable(why));
            return failed(QStringLiteral("找不到麦克风设备"));
        }
        audio.push_back(std::move(source));
    }

    const QFileInfo target(config.outputURL);
    part = createPartFile(target.absolutePath(), target.fileName(), config.privateFile ? 0600 : 0666, &why);
    if (!part) {
        qCWarning(lcCapture, "Recording file cannot be created: %s", qUtf8Printable(why));
        return failed(QStringLiteral("startWriting"));
    }
    Mp4WriterSettings settings;
    settings.size = outputSize;
    settings.fps = config.fps;
    settings.bitRate = recordingBitRate(outputSize, config.bitrateFactor);
    settings.audioTracks = int(audio.size());
    // Up to 1080p-class sizes four encoder threads keep up with 30 fps and
    // need ~110 MB less than libx264's default (1.5 per core). Larger areas
    // take six: a 4K frame costs the same CPU time with any count, six keep
    // pace with libx264's default on eight cores and hold ~260 MB less
    // (bench/recording).
    settings.threads = qint64(outputSize.width()) * outputSize.height() > 2560 * 1440 ? 6 : 4;
    writer = Mp4Writer::open(part->fd, settings, &why);
    if (!writer) {
        qCWarning(lcCapture, "Recording writer refused to start: %s", qUtf8Printable(why));
        removePart();
        return failed(QStringLiteral("startWriting"));
    }

    {
        // A connection of its own: the app's grabs never wait on the recorder's.
        platform::X11ScreenGrabber own;
        const size_t grabBytes = size_t(pixelRect.width()) * size_t(pixelRect.height()) * 4;
        const int buffers = int(std::clamp<size_t>(kGrabBufferBytes / std::max<size_t>(1, grabBytes),
                                                   kMinGrabBuffers, kMaxGrabBuffers));
        grabStream = own.stream(pixelRect, buffers, &why);
    }
    if (!grabStream) {
        qCWarning(lcCapture, "Recording cannot read the screen: %s", qUtf8Printable(why));
        writer.reset();
        removePart();
        return failed(why);
    }

    capturing = true;
    auto self = shared_from_this();
    recorderThread = std::thread([self] { self->recorderLoop(); });
    for (size_t i = 0; i < audio.size(); ++i) {
        const int track = int(i);
        std::weak_ptr<Engine> weak = self;
        const bool ok = audio[i]->start(
            [weak, track](const float *samples, int frames, qint64 stamp) {
                auto engine = weak.lock();
                if (!engine || engine->paused)
                    return;
                AudioItem item;
                item.track = track;
                item.samples.assign(samples, samples + size_t(frames) * 2);
                item.frames = frames;
                item.raw = stamp;
                engine->push(std::move(item));
            },
            &why);
        if (!ok) {
            qCWarning(lcCapture, "Audio stream refused to start: %s", qUtf8Printable(why));
            push(CancelItem{});
            joinAll();
            return failed(config.systemAudio && i == 0 ? QStringLiteral("系统声音不可用")
                                                       : QStringLiteral("找不到麦克风设备"));
        }
    }
    frameThread = std::thread([self] { self->frameLoop(); });
    captureThread = std::thread([self] { self->captureLoop(); });
    bool ownerGone = false;
    {
        std::lock_guard lock(mutex);
        ownerGone = abandoned;
        started = !ownerGone;
        starting = false;
    }
    if (ownerGone) {
        push(CancelItem{});
        joinAll();
        return failed(QStringLiteral("cancelled"));
    }
    qCInfo(lcCapture, "Recording started %ldx%ld@%ldfps sys=%s mic=%s", long(outputSize.width()),
           long(outputSize.height()), long(config.fps), config.systemAudio ? "true" : "false",
           config.microphone ? "true" : "false");
    return {};
}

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
                    push(VideoItem{std::move(frame), tick.stamp, bytes});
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

void ScreenRecorder::Engine::recorderLoop()
{
    pthread_setname_np(pthread_self(), "quorvel-rec");
    RecordingTimeline timeline(config.fps);
    ffmpeg::FramePtr last;
    for (;;) {
        Item item;
        {
            std::unique_lock lock(mutex);
            wake.wait(lock, [this] { return !queue.empty(); });
            item = std::move(queue.front());
            queue.pop_front();
            if (auto *video = std::get_if<VideoItem>(&item))
                videoBudget.release(video->bytes);
            else if (std::holds_alternative<AudioItem>(item))
                --audioQueued;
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
        } else if (auto *sound = std::get_if<AudioItem>(&item)) {
            if (const std::optional<qint64> at = timeline.audio(sound->raw))
                writer->writeAudio(sound->track, sound->samples.data(), sound->frames, *at);
        } else if (std::holds_alternative<PauseItem>(item)) {
            timeline.pause();
        } else if (std::holds_alternative<ResumeItem>(item)) {
            timeline.resume();
        } else if (auto *stop = std::get_if<StopItem>(&item)) {
            deliver(finish(stop->now, timeline, last.get()));
            return;
        } else if (std::holds_alternative<CancelItem>(item)) {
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
    if (!path) {
        // The finished recording stays under its ".part" name rather than being lost.
        qCWarning(lcCapture, "Recording kept as %s: %s", qUtf8Printable(part->path), qUtf8Printable(renameError));
        return unexpected(RecorderError::setupFailed(QStringLiteral("finishWriting %1").arg(-errno)));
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

ScreenRecorder::ScreenRecorder(Configuration configuration, QObject *parent)
    : QObject(parent), d(std::make_shared<Engine>())
{
    d->config = std::move(configuration);
    d->owner = this;
}

ScreenRecorder::~ScreenRecorder()
{
    {
        std::lock_guard lock(d->mutex);
        d->abandoned = true;
        // A start still in progress undoes itself on its worker.
        if (d->starting)
            return;
    }
    if (d->started && !d->stopRequested) {
        cancel();
        d->joinAll();
        return;
    }
    if (d->recorderThread.joinable()) {
        bool finished = false;
        {
            std::lock_guard lock(d->mutex);
            finished = d->result.has_value();
        }
        if (finished)
            d->recorderThread.join();
        else
            d->recorderThread.detach(); // past its deadline: it finishes the file by itself
    }
}

const ScreenRecorder::Configuration &ScreenRecorder::configuration() const
{
    return d->config;
}

QCoro::Task<Expected<void, RecorderError>> ScreenRecorder::start()
{
    if (d->started || d->stopRequested)
        co_return unexpected(RecorderError::setupFailed(QStringLiteral("startWriting")));
    QHash<QString, double> scales;
    for (QScreen *screen : QGuiApplication::screens())
        scales.insert(screen->name(), screen->devicePixelRatio());
    std::shared_ptr<Engine> engine = d;
    {
        std::lock_guard lock(d->mutex);
        d->starting = true;
    }
    QFuture<Expected<void, RecorderError>> job = QtConcurrent::run([engine, scales] {
        Expected<void, RecorderError> outcome = engine->setUp(scales);
        std::lock_guard lock(engine->mutex);
        engine->starting = false;
        return outcome;
    });
    Expected<void, RecorderError> outcome = co_await job;
    co_return outcome;
}

void ScreenRecorder::pause()
{
    if (!d->started || d->stopRequested)
        return;
    d->paused = true;
}

void ScreenRecorder::resume()
{
    if (!d->started || d->stopRequested)
        return;
    d->paused = false;
}

QCoro::Task<Expected<QString, RecorderError>> ScreenRecorder::stop(std::chrono::milliseconds deadline)
{
    if (!d->started)
        co_return unexpected(RecorderError::setupFailed(noFrameText));
    if (!d->stopRequested) {
        d->stopRequested = true;
        const qint64 now = monotonicUs();
        d->stopCapture();
        for (auto &source : d->audio)
            source->stop();
        d->push(StopItem{now});
    }
    {
        std::lock_guard lock(d->mutex);
        if (d->result)
            co_return *d->result;
    }
    auto waiting = qCoro(this, &ScreenRecorder::finishedWriting, deadline);
    co_await waiting;
    std::lock_guard lock(d->mutex);
    if (d->result) {
        if (d->recorderThread.joinable())
            d->recorderThread.join();
        co_return *d->result;
    }
    qCWarning(lcCapture, "Recording not finished within %lld ms", qint64(deadline.count()));
    co_return unexpected(RecorderError::setupFailed(QStringLiteral("finishWriting %1").arg(AVERROR(ETIMEDOUT))));
}

void ScreenRecorder::cancel()
{
    if (!d->started || d->stopRequested)
        return;
    d->stopRequested = true;
    d->stopCapture();
    for (auto &source : d->audio)
        source->stop();
    d->push(CancelItem{});
}

bool ScreenRecorder::isRunning() const
{
    return d->started && !d->stopRequested;
}

ScreenRecorder::Statistics ScreenRecorder::statistics() const
{
    Statistics s;
    s.grabs = d->grabs;
    s.idle = d->idle;
    s.queueDrops = d->queueDrops;
    s.missedTicks = d->missedTicks;
    s.framesWritten = d->framesWritten;
    s.grabUs = d->grabUs;
    s.compareUs = d->compareUs;
    s.convertUs = d->convertUs;
    s.encodeUs = d->encodeUs;
    return s;
}
