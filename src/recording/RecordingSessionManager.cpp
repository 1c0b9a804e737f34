#include "recording/RecordingSessionManager.h"

#include "capture/DelayedCaptureCountdown.h"
#include "capture/ScreenshotManager.h"
#include "core/Log.h"
#include "core/ToastPresenter.h"
#include "platform/X11WindowHints.h"
#include "platform/XdgPaths.h"
#include "recording/EarlySystemSound.h"
#include "recording/RecordingChromeWindows.h"
#include "recording/RecordingClipboard.h"
#include "recording/RecordingFiles.h"

#include <QApplication>
#include <QCoro/QCoroTimer>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>

namespace {
const QString errorIcon = QStringLiteral("xmark.circle");

// The recorder may be the sender of the signal that resumed us: let it go
// once control is back in the event loop.
void dispose(std::unique_ptr<SessionRecorder> recorder)
{
    if (!recorder)
        return;
    if (QCoreApplication::instance())
        QTimer::singleShot(0, QCoreApplication::instance(), [r = recorder.release()] { delete r; });
}
} // namespace

RecordingSessionManager &RecordingSessionManager::shared()
{
    static RecordingSessionManager *instance = new RecordingSessionManager(defaultServices()); // lives until exit
    return *instance;
}

RecordingSessionManager::Services RecordingSessionManager::defaultServices()
{
    Services s;
    s.makeRecorder = [](const ScreenRecorder::Configuration &c) { return makeScreenRecorder(c); };
    s.transcode = [](QString mp4, QString gif, int fps, int maxWidth, std::shared_ptr<std::atomic<bool>> cancel) {
        return GifTranscoder::transcode(std::move(mp4), std::move(gif), fps, maxWidth, std::move(cancel));
    };
    auto current = std::make_shared<QPointer<DelayedCaptureCountdown>>();
    s.countdown = [current](int seconds, QScreen *screen, QString message) -> QCoro::Task<bool> {
        auto *countdown = new DelayedCaptureCountdown;
        *current = countdown;
        QCoro::Task<bool> counting = countdown->run(seconds, screen, message);
        const bool ran = co_await counting;
        countdown->deleteLater();
        co_return ran;
    };
    s.cancelCountdown = [current] {
        if (*current)
            (*current)->cancel();
    };
    s.connectSystemSound = [] { return EarlySystemSound::connect(); };
    s.settleScreen = []() -> QCoro::Task<void> {
        // The overlay's windows were just unmapped: let the server handle
        // that and the uncovered windows repaint (as the scrolling capture does).
        X11WindowHints::syncWithServer();
        auto settle = QCoro::sleepFor(std::chrono::milliseconds(150));
        co_await settle;
    };
    s.makeChrome = [](const RecordingChromeRequest &request) { return makeRecordingChromeWindows(request); };
    s.now = [] {
        static QElapsedTimer clock = [] {
            QElapsedTimer t;
            t.start();
            return t;
        }();
        return clock.elapsed();
    };
    s.saveFolder = [] { return QDir::tempPath(); };
    s.playSound = [] { return false; };
    s.beep = [] { QApplication::beep(); };
    s.addToHistory = [](const QString &path) { addRecordingToHistory(path); };
    s.copyToClipboard = [](const QString &path) { QGuiApplication::clipboard()->setMimeData(recordingMimeData(path)); };
    s.toast = [](const QString &text, const QString &icon) { ToastPresenter::shared().show(text, icon); };
    s.makeTempFolder = [] { return makeRecordingTempFolder(); };
    s.timestamp = [] { return recordingTimestamp(); };
    s.pixelRatio = [](QScreen *screen) { return screen ? screen->devicePixelRatio() : 1.0; };
    s.displayID = [](QScreen *screen) { return ScreenshotManager::screenDisplayID(screen); };
    return s;
}

RecordingSessionManager::RecordingSessionManager(Services services, QObject *parent)
    : QObject(parent), m_services(std::move(services)), m_hud(new RecordingHUDState(this))
{
}

RecordingSessionManager::~RecordingSessionManager()
{
    m_chrome.reset();
    if (m_recorder)
        m_recorder->cancel();
}

void RecordingSessionManager::setPhase(Phase phase)
{
    if (phase == m_phase)
        return;
    const bool wasActive = isActive();
    m_phase = phase;
    const bool active = isActive();
    if (wasActive != active) {
        if (onStateChange)
            onStateChange(active);
        emit activeChanged(active);
    }
    emit phaseChanged(phase);
}

RecordingSessionManager::Plan RecordingSessionManager::makePlan(const RecordingSettings &settings, QRect region,
                                                                double pixelRatio, std::optional<quint32> displayID,
                                                                const QString &saveFolder,
                                                                const QString &temporaryFolder,
                                                                const QString &timestamp)
{
    Plan plan;
    plan.format = settings.format;
    plan.timestamp = timestamp;
    // A stored 0 (or a wild value from an edited file) must not reach the
    // recorder's tick interval.
    const int fps = std::clamp(settings.fps, 1, 60);
    const bool gif = settings.format == RecordingFormat::gif;
    ScreenRecorder::Configuration &c = plan.configuration;
    c.rect = QRectF(region);
    c.displayID = displayID;
    if (gif) {
        plan.temporaryFolder = temporaryFolder;
        plan.gifFps = std::min(fps, 12);
        c.outputURL = QDir(temporaryFolder).filePath(temporaryRecordingName(timestamp));
        c.fps = std::min(fps, 15);
        c.privateFile = true;
    } else {
        c.outputURL = QDir(saveFolder).filePath(recordingFileName(timestamp, QStringLiteral("mp4")));
        c.fps = fps;
    }
    switch (settings.quality) {
    case RecordingQuality::original: c.outputScale = pixelRatio; c.bitrateFactor = 12; break;
    case RecordingQuality::high: c.outputScale = pixelRatio; c.bitrateFactor = 7; break;
    case RecordingQuality::light: c.outputScale = std::max(1.0, pixelRatio / 2); c.bitrateFactor = 5; break;
    }
    c.systemAudio = !gif && settings.systemAudio;
    c.microphone = !gif && settings.microphone;
    c.showsCursor = settings.showCursor;
    c.excludedWindowTitles = {QStringLiteral("quorvel.recording-chrome")};
    return plan;
}

QCoro::Task<void> RecordingSessionManager::start(QScreen *screen, QRect region, RecordingSettings settings)
{
    // Refused unless idle: a start during a countdown, a start or a finish
    // would change what that recording's finishing reads.
    if (m_phase != Phase::idle || m_quitting)
        co_return;
    m_screen = screen;
    m_region = region;
    m_settings = settings;
    // Sound that already plays has been rendered ahead by its sink; what a
    // monitor connected at the first frame would miss plays out meanwhile.
    std::shared_ptr<EarlySystemSound> earlySound;
    if (settings.format == RecordingFormat::mp4 && settings.systemAudio && m_services.connectSystemSound)
        earlySound = m_services.connectSystemSound();
    if (settings.countdownSeconds > 0) {
        setPhase(Phase::countingDown);
        QCoro::Task<bool> counting =
            m_services.countdown(settings.countdownSeconds, screen, QStringLiteral("秒后开始录制"));
        const bool ran = co_await counting;
        // A display unplugged meanwhile ends it as quietly as a cancel.
        if (!ran || m_quitting || (screen && !m_screen)) {
            setPhase(Phase::idle);
            co_return;
        }
    }
    setPhase(Phase::starting);
    if (settings.countdownSeconds <= 0 && m_services.settleScreen) {
        QCoro::Task<void> settling = m_services.settleScreen();
        co_await settling;
        if (m_quitting || (screen && !m_screen)) {
            setPhase(Phase::idle);
            co_return;
        }
    }

    const QString saveFolder = m_services.saveFolder();
    QDir().mkpath(saveFolder); // a failure shows as the recorder's own
    const QString timestamp = m_services.timestamp();
    QString temporaryFolder;
    if (settings.format == RecordingFormat::gif) {
        const std::optional<QString> made = m_services.makeTempFolder();
        if (!made) {
            m_services.toast(RecorderError::setupFailed(QStringLiteral("无法创建临时文件夹")).userMessage(), errorIcon);
            setPhase(Phase::idle);
            co_return;
        }
        temporaryFolder = *made;
    }
    Plan plan = makePlan(settings, region, m_services.pixelRatio(screen), m_services.displayID(screen), saveFolder,
                         temporaryFolder, timestamp);
    plan.configuration.earlySystemSound = std::move(earlySound);
    m_recorder = m_services.makeRecorder(plan.configuration);
    QCoro::Task<Expected<void, RecorderError>> starting = m_recorder->start();
    const Expected<void, RecorderError> started = co_await starting;
    if (m_quitting || !started) {
        if (m_recorder)
            m_recorder->cancel();
        dispose(std::move(m_recorder));
        if (!temporaryFolder.isEmpty())
            removeRecordingTempFolder(temporaryFolder);
        if (!started && !m_quitting)
            m_services.toast(started.error().userMessage(), errorIcon);
        setPhase(Phase::idle);
        co_return;
    }
    m_finish = Finish{plan.format, plan.gifFps, plan.temporaryFolder, plan.timestamp};
    enterRecording();
}

void RecordingSessionManager::enterRecording()
{
    if (m_hud)
        m_hud->deleteLater();
    m_hud = new RecordingHUDState(this);
    m_hud->setFormat(m_finish.format);
    m_startedAt = m_services.now();
    m_pausedAccumulated = 0;
    m_pauseBegan.reset();
    m_maxSeconds = std::max(0, m_settings.maxDurationMinutes) * 60;
    setPhase(Phase::recording);

    if (m_services.makeChrome) {
        RecordingChromeRequest request;
        request.screen = m_screen;
        request.region = m_region;
        request.hud = m_hud;
        request.showClicks = m_settings.showClicks;
        // A GIF has no room for a key line; it never shows keys.
        request.showKeystrokes = m_settings.showKeystrokes && m_finish.format == RecordingFormat::mp4;
        QPointer<RecordingSessionManager> weak(this);
        request.onTogglePause = [weak] {
            if (weak)
                weak->togglePause();
        };
        // Stop and cancel take the chrome down, the clicked button with it:
        // they run once the click has been handled.
        request.onStop = [weak] {
            if (weak)
                QMetaObject::invokeMethod(
                    weak.data(), [weak] { weak->stop(); }, Qt::QueuedConnection);
        };
        request.onCancel = [weak] {
            if (weak)
                QMetaObject::invokeMethod(
                    weak.data(), [weak] { weak->cancel(); }, Qt::QueuedConnection);
        };
        m_chrome = m_services.makeChrome(request);
    }
    if (m_services.runTicker) {
        m_ticker = new QTimer(this);
        m_ticker->setInterval(250);
        connect(m_ticker, &QTimer::timeout, this, &RecordingSessionManager::tick);
        m_ticker->start();
    }
    qCInfo(lcCapture, "Recording session started %dx%d", m_region.width(), m_region.height());
}

void RecordingSessionManager::tearDownChrome()
{
    if (m_ticker) {
        m_ticker->stop();
        m_ticker->deleteLater();
        m_ticker = nullptr;
    }
    m_chrome.reset();
}

double RecordingSessionManager::elapsedSeconds() const
{
    const qint64 now = m_services.now();
    qint64 ms = now - m_startedAt - m_pausedAccumulated;
    if (m_pauseBegan)
        ms -= now - *m_pauseBegan;
    return double(ms) / 1000.0;
}

void RecordingSessionManager::tick()
{
    if (!isActive())
        return;
    const double seconds = elapsedSeconds();
    m_hud->setElapsedText(elapsedText(seconds));
    if (m_maxSeconds > 0 && qint64(seconds) >= m_maxSeconds)
        stop();
}

void RecordingSessionManager::togglePause()
{
    if (!isActive())
        return;
    if (!m_hud->isPaused()) {
        m_pauseBegan = m_services.now();
        if (m_recorder)
            m_recorder->pause();
        m_hud->setPaused(true);
        setPhase(Phase::paused);
    } else {
        if (m_pauseBegan)
            m_pausedAccumulated += m_services.now() - *m_pauseBegan;
        m_pauseBegan.reset();
        if (m_recorder)
            m_recorder->resume();
        m_hud->setPaused(false);
        setPhase(Phase::recording);
    }
}

QCoro::Task<void> RecordingSessionManager::stop()
{
    if (!isActive() || !m_recorder)
        co_return;
    // What finishing reads is fixed now; nothing started later can change it.
    const Finish finish = m_finish;
    setPhase(Phase::stopping);
    tearDownChrome();
    std::unique_ptr<SessionRecorder> recorder = std::move(m_recorder);
    const std::chrono::milliseconds deadline = m_quitting ? std::chrono::milliseconds(5000)
                                                          : std::chrono::milliseconds(-1);
    QCoro::Task<Expected<QString, RecorderError>> stopping = recorder->stop(deadline);
    const Expected<QString, RecorderError> stopped = co_await stopping;
    dispose(std::move(recorder));
    if (!stopped) {
        // The recorder's own text names a failed start; this one ended.
        const QString message = QStringLiteral("录制失败：") + stopped.error().text;
        if (!m_quitting)
            m_services.toast(message, errorIcon);
        qCCritical(lcCapture, "Recording failed: %s", qUtf8Printable(message));
        setPhase(Phase::idle);
        co_return;
    }
    QCoro::Task<void> finishing = finishRecording(stopped.value(), finish);
    co_await finishing;
}

QCoro::Task<void> RecordingSessionManager::finishRecording(QString path, Finish finish)
{
    if (finish.format == RecordingFormat::mp4) {
        deliver(path);
        setPhase(Phase::idle);
        co_return;
    }
    setPhase(Phase::finishing);
    if (!m_quitting)
        m_services.toast(QStringLiteral("正在转码 GIF…"), QStringLiteral("arrow.triangle.2.circlepath"));
    const QString gifPath =
        QDir(m_services.saveFolder()).filePath(recordingFileName(m_services.timestamp(), QStringLiteral("gif")));
    m_transcodeCancel = std::make_shared<std::atomic<bool>>(m_quitting);
    QCoro::Task<Expected<QString, GifError>> converting =
        m_services.transcode(path, gifPath, finish.gifFps, 960, m_transcodeCancel);
    const Expected<QString, GifError> converted = co_await converting;
    m_transcodeCancel.reset();
    if (!converted) {
        keepAfterFailedGif(path, finish, converted.error().userMessage());
    } else {
        removeRecordingTempFolder(finish.temporaryFolder);
        deliver(converted.value());
    }
    setPhase(Phase::idle);
}

void RecordingSessionManager::keepAfterFailedGif(const QString &temporaryMp4, const Finish &finish,
                                                 const QString &error)
{
    // The recording is not lost with its GIF: the MP4 moves to the save folder.
    const std::optional<QString> kept =
        keepRecordingAfterFailedGif(temporaryMp4, m_services.saveFolder(), finish.timestamp, nullptr);
    if (kept)
        m_services.addToHistory(*kept);
    const QString message = kept ? failedGifMessage(error, *kept) : unmovedGifRecordingMessage(error, temporaryMp4);
    if (!m_quitting)
        m_services.toast(message, errorIcon);
    qCCritical(lcCapture, "Recording failed: %s", qUtf8Printable(message));
}

void RecordingSessionManager::deliver(const QString &path)
{
    m_services.addToHistory(path);
    if (!m_quitting) {
        m_services.copyToClipboard(path);
        if (m_services.playSound())
            m_services.beep();
        m_services.toast(QStringLiteral("已保存并复制，可直接粘贴 · %1").arg(QFileInfo(path).fileName()),
                         QStringLiteral("record.circle"));
    }
    qCInfo(lcCapture, "Recording saved to %s", qUtf8Printable(path));
}

QCoro::Task<void> RecordingSessionManager::cancel()
{
    if (!isActive() || !m_recorder)
        co_return;
    const Finish finish = m_finish;
    setPhase(Phase::stopping);
    tearDownChrome();
    // The recorder's own cancel removes what it was writing, its ".part"
    // included, also where a stop would have failed.
    m_recorder->cancel();
    dispose(std::move(m_recorder));
    if (finish.format == RecordingFormat::gif)
        removeRecordingTempFolder(finish.temporaryFolder);
    m_services.toast(QStringLiteral("已取消录制"), errorIcon);
    setPhase(Phase::idle);
    co_return;
}

void RecordingSessionManager::finishForQuit(std::chrono::milliseconds limit)
{
    m_quitting = true;
    switch (m_phase) {
    case Phase::idle:
        return;
    case Phase::countingDown:
        if (m_services.cancelCountdown)
            m_services.cancelCountdown();
        setPhase(Phase::idle);
        return;
    case Phase::starting:
        if (m_recorder)
            m_recorder->cancel();
        setPhase(Phase::idle);
        return;
    case Phase::recording:
    case Phase::paused:
        stop();
        break;
    case Phase::stopping:
    case Phase::finishing:
        // A GIF being made now would outlast the quit: keep the MP4 instead.
        if (m_transcodeCancel)
            *m_transcodeCancel = true;
        break;
    }
    if (m_phase == Phase::idle)
        return;
    QEventLoop loop;
    QTimer::singleShot(limit, &loop, &QEventLoop::quit);
    connect(this, &RecordingSessionManager::phaseChanged, &loop, [this, &loop] {
        if (m_phase == Phase::idle)
            loop.quit();
    });
    loop.exec();
    if (m_phase != Phase::idle)
        qCWarning(lcCapture) << "Recording still finishing at quit";
}
