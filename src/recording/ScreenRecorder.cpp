#include "recording/ScreenRecorder.h"

#include "capture/CaptureEngine.h"
#include "core/Log.h"
#include "platform/X11CursorTracker.h"
#include "platform/X11ScreenGrabber.h"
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

constexpr size_t kVideoQueueDepth = 8;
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
    std::thread captureThread;
    std::thread recorderThread;

    std::atomic<bool> capturing{false};
    std::atomic<bool> paused{false}; // asked for by the owner; the capture thread carries it out
    std::atomic<bool> forceFrame{false};
    std::atomic<bool> started{false};
    std::atomic<bool> stopRequested{false};
    bool abandoned = false; // the owner went away (guarded by mutex)
    bool starting = false;  // start() is setting up on a worker (guarded by mutex)

    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Item> queue;
    size_t videoQueued = 0;
    size_t audioQueued = 0;
    std::optional<Expected<QString, RecorderError>> result;

    std::atomic<qint64> grabs{0}, idle{0}, queueDrops{0}, missedTicks{0}, framesWritten{0};

    ~Engine() { joinAll(); }

    void joinAll()
    {
        capturing = false;
        if (captureThread.joinable()) {
            if (captureThread.get_id() == std::this_thread::get_id())
                captureThread.detach();
            else
                captureThread.join();
        }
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
            if (std::holds_alternative<VideoItem>(item)) {
                if (videoQueued >= kVideoQueueDepth) {
                    ++queueDrops;
                    return;
                }
                ++videoQueued;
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
    if (!grabber.grab(pixelRect, &why)) {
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
    // need ~110 MB less than libx264's default (1.5 per core); larger areas
    // take every core (bench/recording).
    settings.threads = qint64(outputSize.width()) * outputSize.height() > 2560 * 1440 ? 0 : 4;
    writer = Mp4Writer::open(part->fd, settings, &why);
    if (!writer) {
        qCWarning(lcCapture, "Recording writer refused to start: %s", qUtf8Printable(why));
        removePart();
        return failed(QStringLiteral("startWriting"));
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
    // A connection of its own: the app's grabs never wait on the recorder's.
    platform::X11ScreenGrabber grabber;
    std::optional<platform::X11CursorTracker> cursor;
    if (config.showsCursor)
        cursor.emplace();
    std::unique_ptr<VideoFrameConverter> converter;
    QImage previous;
    QPoint previousCursor;
    quint32 previousSerial = 0;

    auto grabOnce = [&] {
        const qint64 stamp = monotonicUs();
        std::optional<QImage> image = grabber.grab(pixelRect);
        ++grabs;
        if (!image)
            return;
        const platform::X11CursorTracker::State *pointer = cursor ? &cursor->poll() : nullptr;
        const bool cursorChanged =
            pointer && (pointer->position != previousCursor || pointer->serial != previousSerial);
        const bool forced = forceFrame.exchange(false);
        // X11 has no idle status: a grab equal to the last one is the idle frame.
        const bool same = !forced && !cursorChanged && previous.size() == image->size()
            && VideoFrameConverter::sameBytes(previous.constBits(), image->constBits(), size_t(image->sizeInBytes()),
                                              converterThreads());
        if (same) {
            ++idle;
            return;
        }
        if (!converter || converter->source() != image->size())
            converter = std::make_unique<VideoFrameConverter>(image->size(), outputSize, converterThreads());
        QRect covered;
        QImage saved;
        if (pointer && pointer->valid && !pointer->image.isNull()) {
            const QPoint at = cursor->imageOrigin() - pixelRect.topLeft();
            covered = QRect(at, pointer->image.size()).intersected(image->rect());
            if (!covered.isEmpty()) {
                saved = image->copy(covered);
                QPainter painter(&*image);
                painter.drawImage(at, pointer->image);
            }
        }
        ffmpeg::FramePtr frame = converter->convert(image->constBits(), int(image->bytesPerLine()));
        if (!covered.isEmpty()) {
            // Keep the grab clean for the next comparison.
            QPainter painter(&*image);
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            painter.drawImage(covered.topLeft(), saved);
        }
        if (frame)
            push(VideoItem{std::move(frame), stamp});
        if (pointer) {
            previousCursor = pointer->position;
            previousSerial = pointer->serial;
        }
        previous = std::move(*image);
    };

    const qint64 interval = 1000000 / std::max(1, config.fps);
    bool capturePaused = false;
    qint64 next = monotonicUs();
    while (capturing) {
        sleepUntil(next);
        if (!capturing)
            break;
        next += interval;
        // Pauses begin and end here, each with a grab of its own, so a still
        // screen keeps its time up to the pause and from the resume.
        const bool wantPaused = paused;
        bool pausing = false;
        if (wantPaused != capturePaused) {
            forceFrame = true;
            pausing = wantPaused;
            if (!wantPaused) {
                push(ResumeItem{});
                capturePaused = false;
            }
        }
        if (!capturePaused) {
            grabOnce();
            if (pausing) {
                push(PauseItem{});
                capturePaused = true;
            }
        }
        const qint64 now = monotonicUs();
        if (next <= now) {
            // Late (a slow grab or a busy machine): skip the ticks already past
            // instead of grabbing in a burst.
            const qint64 behind = (now - next) / interval + 1;
            missedTicks += behind;
            next += behind * interval;
        }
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
            if (std::holds_alternative<VideoItem>(item))
                --videoQueued;
            else if (std::holds_alternative<AudioItem>(item))
                --audioQueued;
        }
        if (auto *video = std::get_if<VideoItem>(&item)) {
            const std::optional<qint64> at = timeline.video(video->raw);
            if (!at)
                continue;
            last.reset(av_frame_clone(video->frame.get()));
            if (writer->writeVideo(video->frame.get(), *at))
                ++framesWritten;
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
        d->capturing = false;
        if (d->captureThread.joinable())
            d->captureThread.join();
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
    d->capturing = false;
    if (d->captureThread.joinable())
        d->captureThread.join();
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
    return s;
}
