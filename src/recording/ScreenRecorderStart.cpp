// Starting a recording: the display, the sound sources, the file and the
// screen stream, then the threads. Nothing is left behind when a step fails.
#include "recording/ScreenRecorderEngine.h"

#include "capture/CaptureEngine.h"
#include "core/Log.h"
#include "platform/X11ScreenGrabber.h"
#include "recording/EarlySystemSound.h"
#include "recording/Mp4Writer.h"
#include "recording/PulseAudioSource.h"
#include "recording/RecordingTimeline.h"

#include <QFileInfo>

#include <algorithm>
#include <chrono>
#include <unistd.h>

using namespace recorder;

namespace {

// Grabs in flight or being converted: enough to ride out an X server busy for
// a few frames, bounded by memory (four 4K grabs).
constexpr size_t kGrabBufferBytes = size_t(160) << 20;
constexpr int kMinGrabBuffers = 3;
constexpr int kMaxGrabBuffers = 6;
// How long the first frame waits for every source's first sound: a sink
// renders at most two seconds ahead, and a monitor connected meanwhile
// delivers only what comes after that.
constexpr auto kSoundStartWait = std::chrono::milliseconds(2500);
// The platform's reasons are English and technical: they go to the log,
// the user reads this.
const QString cannotReadScreenText = QStringLiteral("无法读取屏幕画面");
const QString systemAudioText = QStringLiteral("系统声音不可用");
const QString microphoneText = QStringLiteral("找不到麦克风设备");

} // namespace

Expected<void, RecorderError> ScreenRecorder::Engine::openAudio()
{
    QString why;
    if (config.systemAudio) {
        std::unique_ptr<PulseAudioSource> source;
        if (config.earlySystemSound)
            source = config.earlySystemSound->take();
        if (!source)
            source = PulseAudioSource::open(PulseAudioSource::Kind::system, &why);
        if (!source) {
            qCWarning(lcCapture, "System audio unavailable: %s", qUtf8Printable(why));
            return unexpected(RecorderError::setupFailed(systemAudioText));
        }
        audio.push_back(std::move(source));
        audioTitles.append(QStringLiteral("系统声音"));
    }
    if (config.microphone) {
        auto source = PulseAudioSource::open(PulseAudioSource::Kind::microphone, &why);
        if (!source) {
            qCWarning(lcCapture, "No microphone: %s", qUtf8Printable(why));
            return unexpected(RecorderError::setupFailed(microphoneText));
        }
        audio.push_back(std::move(source));
        audioTitles.append(QStringLiteral("麦克风"));
    }
    return {};
}

Expected<void, RecorderError> ScreenRecorder::Engine::startAudio()
{
    {
        std::lock_guard lock(mutex);
        soundHeard.assign(audio.size(), false);
    }
    std::weak_ptr<Engine> weak = shared_from_this();
    for (size_t i = 0; i < audio.size(); ++i) {
        const int track = int(i);
        QString why;
        // Everything is handed on, paused or not: the writer's thread places
        // sound by its capture time, so a pause cuts the same moments out of
        // sound and picture.
        const bool ok = audio[i]->start(
            [weak, track](const PulseAudioSource::Fragment &fragment) {
                auto engine = weak.lock();
                if (!engine)
                    return;
                AudioItem item;
                item.track = track;
                item.samples.assign(fragment.samples, fragment.samples + size_t(fragment.frames) * 2);
                item.position = fragment.position;
                item.measured = fragment.measuredUs;
                item.arrived = fragment.arrivedUs;
                engine->push(std::move(item));
            },
            &why);
        if (!ok) {
            qCWarning(lcCapture, "Audio stream refused to start: %s", qUtf8Printable(why));
            return unexpected(RecorderError::setupFailed(config.systemAudio && i == 0 ? systemAudioText : microphoneText));
        }
    }
    return {};
}

void ScreenRecorder::Engine::waitForSound()
{
    std::unique_lock lock(mutex);
    const bool flowing = soundWake.wait_for(lock, kSoundStartWait, [this] {
        return abandoned || std::all_of(soundHeard.begin(), soundHeard.end(), [](bool heard) { return heard; });
    });
    if (!flowing)
        qCWarning(lcCapture, "A sound source delivered nothing within %lld ms; recording without waiting for it",
                  qint64(kSoundStartWait.count()));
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
        return failed(cannotReadScreenText);
    }

    // Audio first: a missing device must not leave a file behind.
    if (Expected<void, RecorderError> opened = openAudio(); !opened)
        return opened;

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
    settings.audioTracks = audioTitles;
    // Sound stays within a frame of the picture.
    settings.audioToleranceUs = 1000000 / std::max(1, config.fps);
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
        return failed(cannotReadScreenText);
    }

    capturing = true;
    auto self = shared_from_this();
    recorderThread = std::thread([self] { self->recorderLoop(); });
    if (Expected<void, RecorderError> flowing = startAudio(); !flowing) {
        push(CancelItem{});
        joinAll();
        return flowing;
    }
    // A monitor connected just now may deliver nothing for a while (its sink
    // rendered ahead before); the picture starts with the sound.
    waitForSound();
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
