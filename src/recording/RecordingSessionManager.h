#pragma once
// The one screen-recording session of the process: countdown, recorder,
// chrome (border, heads-up display, ripples, keystrokes), pause, stop, cancel,
// the maximum duration, and delivery of the file (history, clipboard, sound,
// toast). Every capture entry reads isActive() / phase() as its recording
// guard; AppState follows the session through onStateChange.
//
// Everything the session reaches outside itself goes through Services, so
// tests drive the phases with a fake recorder, transcoder, clock and ticker.
#include "core/AppSettings.h"
#include "core/Expected.h"
#include "recording/GifTranscoder.h"
#include "recording/RecordingHudState.h"
#include "recording/SessionRecorder.h"

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QScreen>
#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>

// The windows shown while a recording runs; destroying it takes them down.
class RecordingChrome
{
public:
    virtual ~RecordingChrome() = default;
};

struct RecordingChromeRequest {
    QScreen *screen = nullptr;
    QRect region; // logical pixels, relative to the screen's top-left
    RecordingHUDState *hud = nullptr;
    bool showClicks = false;
    bool showKeystrokes = false;
    std::function<void()> onTogglePause;
    std::function<void()> onStop;
    std::function<void()> onCancel;
};

class RecordingSessionManager : public QObject
{
    Q_OBJECT
public:
    enum class Phase { idle, countingDown, starting, recording, paused, stopping, finishing };

    struct Services {
        std::function<std::unique_ptr<SessionRecorder>(const ScreenRecorder::Configuration &)> makeRecorder;
        std::function<QCoro::Task<Expected<QString, GifError>>(QString mp4, QString gif, int fps, int maxWidth,
                                                               std::shared_ptr<std::atomic<bool>> cancel)>
            transcode;
        // Counts down; false when the user (or a quit) cancelled it.
        std::function<QCoro::Task<bool>(int seconds, QScreen *screen, QString message)> countdown;
        std::function<void()> cancelCountdown;
        // Connects the system's sound as the countdown begins, for the
        // recorder to take over (its sink may have rendered far ahead).
        // Skipped when empty.
        std::function<std::shared_ptr<EarlySystemSound>()> connectSystemSound;
        // Without a countdown: waits until the screen under the selection
        // overlay, which has just gone, has been drawn again, so the first
        // frames show no overlay. Skipped when empty.
        std::function<QCoro::Task<void>()> settleScreen;
        std::function<std::unique_ptr<RecordingChrome>(const RecordingChromeRequest &)> makeChrome;
        // Monotonic milliseconds.
        std::function<qint64()> now;
        // Starts the repeating quarter-second ticker (false: the tests tick by hand).
        bool runTicker = true;
        // The save folder with "~" expanded; playSound; the alert sound.
        std::function<QString()> saveFolder;
        std::function<bool()> playSound;
        std::function<void()> beep;
        std::function<void(const QString &path)> addToHistory;
        std::function<void(const QString &path)> copyToClipboard;
        std::function<void(const QString &text, const QString &icon)> toast;
        // The folder for a GIF recording's temporary MP4; nothing when it cannot be made.
        std::function<std::optional<QString>()> makeTempFolder;
        std::function<QString()> timestamp;
        std::function<double(QScreen *)> pixelRatio;
        std::function<std::optional<quint32>(QScreen *)> displayID;
    };

    static RecordingSessionManager &shared();
    // A session over `services` (tests); shared() uses the real ones.
    explicit RecordingSessionManager(Services services, QObject *parent = nullptr);
    ~RecordingSessionManager() override;
    static Services defaultServices();
    Services &services() { return m_services; }

    // True while a recorder runs (recording or paused).
    bool isActive() const { return m_phase == Phase::recording || m_phase == Phase::paused; }
    Phase phase() const { return m_phase; }
    // Every phase but idle: the capture flows' guard.
    bool isBusy() const { return m_phase != Phase::idle; }

    // Called on the GUI thread with true when a recording has started and
    // false when it stops or is cancelled. Set once by AppState.
    std::function<void(bool)> onStateChange;

    // Records `region` (logical pixels, relative to `screen`) with a copy of
    // the settings. Refused unless idle. Failures become toasts.
    QCoro::Task<void> start(QScreen *screen, QRect region, RecordingSettings settings);
    // Stops and delivers the running recording; nothing when none runs.
    QCoro::Task<void> stop();
    // Stops and throws the recording away; nothing when none runs.
    QCoro::Task<void> cancel();
    void togglePause();

    // Recorded time without the pauses, in seconds.
    double elapsedSeconds() const;
    RecordingHUDState *hudState() const { return m_hud; }
    // One ticker step: updates the elapsed text and stops at the maximum.
    void tick();

    // For the application's quit: a countdown is cancelled, a running or
    // stopping recording is finished within `limit`, put in place and in the
    // history (no clipboard, no toast); a GIF recording keeps its MP4.
    void finishForQuit(std::chrono::milliseconds limit = std::chrono::seconds(5));

    // The recorder configuration of a start (fps clamped to 1...60).
    struct Plan {
        ScreenRecorder::Configuration configuration;
        RecordingFormat format = RecordingFormat::mp4;
        int gifFps = 12;         // the GIF's frame rate (gif only)
        QString temporaryFolder; // gif only
        QString timestamp;
    };
    static Plan makePlan(const RecordingSettings &settings, QRect region, double pixelRatio,
                         std::optional<quint32> displayID, const QString &saveFolder, const QString &temporaryFolder,
                         const QString &timestamp);

signals:
    void activeChanged(bool active);
    void phaseChanged(RecordingSessionManager::Phase phase);

private:
    struct Finish {
        RecordingFormat format = RecordingFormat::mp4;
        int gifFps = 12;
        QString temporaryFolder;
        QString timestamp;
    };
    void setPhase(Phase phase);
    void enterRecording();
    void tearDownChrome();
    QCoro::Task<void> finishRecording(QString path, Finish finish);
    void deliver(const QString &path);
    void keepAfterFailedGif(const QString &temporaryMp4, const Finish &finish, const QString &error);

    Services m_services;
    Phase m_phase = Phase::idle;
    bool m_quitting = false;
    std::unique_ptr<SessionRecorder> m_recorder;
    QPointer<RecordingHUDState> m_hud;
    std::unique_ptr<RecordingChrome> m_chrome;
    class QTimer *m_ticker = nullptr;
    RecordingSettings m_settings;
    QPointer<QScreen> m_screen;
    QRect m_region;
    Finish m_finish;
    qint64 m_startedAt = 0;
    qint64 m_pausedAccumulated = 0;
    std::optional<qint64> m_pauseBegan;
    int m_maxSeconds = 0;
    std::shared_ptr<std::atomic<bool>> m_transcodeCancel;
};
