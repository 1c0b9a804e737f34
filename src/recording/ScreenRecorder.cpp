/*
 * Runs one screen recording on several threads around a shared Engine. start() runs the Engine's
 * setUp on a QtConcurrent worker. Capture, frame and audio producers push items into a
 * mutex-guarded queue with a wake condition, and a recorder thread turns them into the file.
 * stop() ends capture at once, pushes a StopItem stamped with the stop moment, and waits up to a
 * deadline for finishedWriting. cancel() also stops the sound sources and pushes a CancelItem. The
 * Engine is held through a shared_ptr, so a worker still setting up can outlive the
 * ScreenRecorder.
 */
#include "recording/ScreenRecorder.h"

#include "core/Log.h"
#include "platform/X11ScreenGrabber.h"
#include "recording/Mp4Writer.h"
#include "recording/PulseAudioSource.h"
#include "recording/ScreenRecorderEngine.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroSignal>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QtConcurrent>

#include <time.h>
#include <unistd.h>

using namespace recorder;

const QString recorder::noFrameText = QStringLiteral("未采集到任何画面（屏幕录制服务可能异常）");

// Nanoseconds are truncated to whole microseconds, e.g. 3 s and 1,999 ns give 3,000,001.
qint64 recorder::monotonicUs()
{
    timespec ts {};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

QString RecorderError::userMessage() const
{
    return QStringLiteral("录制启动失败：") + text;
}

namespace {

// Joining a thread from itself makes std::thread throw resource_deadlock_would_occur, so that case
// detaches instead.
void joinOrDetach(std::thread &thread)
{
    if (!thread.joinable())
        return;
    if (thread.get_id() == std::this_thread::get_id())
        thread.detach();
    else
        thread.join();
}

} // namespace

ScreenRecorder::Engine::~Engine()
{
    joinAll();
}

void ScreenRecorder::Engine::stopCapture()
{
    // ticksEnded is set under tickMutex before the notify, so a frame thread waiting on tickWake
    // cannot miss it.
    capturing = false;
    joinOrDetach(captureThread);
    {
        std::lock_guard lock(tickMutex);
        ticksEnded = true;
    }
    tickWake.notify_all();
    joinOrDetach(frameThread);
}

void ScreenRecorder::Engine::stopAudio()
{
    for (auto &source : audio)
        source->stop();
}

void ScreenRecorder::Engine::joinAll()
{
    // Capture stops first, then audio, then the recorder thread is joined.
    stopCapture();
    stopAudio();
    joinOrDetach(recorderThread);
}

void ScreenRecorder::Engine::push(Item item)
{
    bool firstSound = false;
    {
        std::lock_guard lock(mutex);
        // A video frame the byte budget refuses is counted in queueDrops. Audio past
        // kAudioQueueFrames is dropped silently, but it still marks its track as heard.
        if (auto *video = std::get_if<VideoItem>(&item)) {
            if (!videoBudget.admit(video->bytes)) {
                ++queueDrops;
                return;
            }
        } else if (auto *sound = std::get_if<AudioItem>(&item)) {
            if (size_t(sound->track) < soundHeard.size() && !soundHeard[size_t(sound->track)]) {
                soundHeard[size_t(sound->track)] = true;
                firstSound = true;
            }
            if (audioQueued + sound->frames() > kAudioQueueFrames)
                return;
            audioQueued += sound->frames();
        }
        queue.push_back(std::move(item));
    }
    // The notifications are sent after the lock is released, so a woken waiter does not block on
    // the mutex at once.
    wake.notify_one();
    if (firstSound)
        soundWake.notify_all();
}

void ScreenRecorder::Engine::removePart()
{
    // With no part this does nothing. Otherwise it closes an open descriptor, unlinks the file and
    // forgets the part.
    if (!part)
        return;
    if (part->fd >= 0)
        ::close(part->fd);
    ::unlink(QFile::encodeName(part->path).constData());
    part.reset();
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
        // abandoned and starting share the mutex the start worker takes to clear starting, so
        // exactly one side sees the start as unfinished.
        d->abandoned = true;
        // A start still in progress undoes itself on its worker.
        if (d->starting) {
            d->soundWake.notify_all();
            return;
        }
    }
    // A running recording is cancelled and all threads are joined. One already stopping is joined
    // only if its result exists; otherwise it is detached.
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
    // A recorder starts only once and never after a stop.
    if (d->started || d->stopRequested)
        co_return unexpected(RecorderError::setupFailed(QStringLiteral("startWriting")));
    // Screen scales are read here, on the calling thread, so the worker only gets plain
    // name-to-ratio values.
    QHash<QString, double> scales;
    for (QScreen *screen : QGuiApplication::screens())
        scales.insert(screen->name(), screen->devicePixelRatio());
    // This copy keeps the Engine alive while the worker runs, even after the ScreenRecorder is
    // gone.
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
    // A repeated stop skips this block and only waits again for the same result.
    if (!d->stopRequested) {
        d->stopRequested = true;
        // The stop moment is taken before the capture threads are joined, so their join time is
        // not counted.
        const qint64 now = monotonicUs();
        d->stopCapture();
        // The sound sources run on: the writer's thread stops them once
        // their sound has reached this moment.
        d->push(StopItem{now});
    }
    {
        std::lock_guard lock(d->mutex);
        if (d->result)
            co_return *d->result;
    }
    // The wait resumes on finishedWriting or at the deadline. The result is then checked again
    // under the lock to tell which happened.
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
    // Unlike stop, the sound sources stop at once, because nothing after this moment is kept.
    d->stopRequested = true;
    d->stopCapture();
    d->stopAudio();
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
