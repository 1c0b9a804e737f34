// The recording session's phases over a fake recorder, transcoder, countdown,
// clock and ticker: starts refused while busy, failures, delivery, GIF
// finishing and its failure, pause bookkeeping, the maximum duration, cancel
// and quit.
#include "recording/EarlySystemSound.h"
#include "recording/RecordingClipboard.h"
#include "recording/RecordingSessionManager.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoro/QCoroSignal>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <sys/stat.h>

using testsupport::waitUntil;
using Phase = RecordingSessionManager::Phase;

namespace {

// Holds a fake step until the test opens it.
class Gate : public QObject
{
    Q_OBJECT
public:
    // Set before the signal is emitted, so a step that reaches the gate after release sees it open
    // and does not wait for a signal that has already gone.
    bool open = false;
    void release()
    {
        open = true;
        emit opened();
    }
signals:
    void opened();
};

// Finishes at once for a null or already-open gate; otherwise suspends until the next opened
// signal, so a step parked here resumes only when the test calls release.
QCoro::Task<void> pass(Gate *gate)
{
    if (!gate || gate->open)
        co_return;
    auto waiting = qCoro(gate, &Gate::opened);
    co_await waiting;
}

// A failed ASSERT here only leaves this helper; the calling test keeps running and fails later on
// the missing file instead.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << qPrintable(path);
    f.write(bytes);
}

// Shared by the test and every FakeRecorder it makes: the flags and gates steer the fakes, the
// counters record calls, and alive counts recorders not yet destroyed.
struct Script {
    bool startFails = false;
    bool stopFails = false;
    Gate *startGate = nullptr;
    Gate *stopGate = nullptr;
    std::vector<ScreenRecorder::Configuration> configurations;
    int pauses = 0, resumes = 0, cancels = 0, alive = 0;
};

class FakeRecorder : public SessionRecorder
{
public:
    // Each recorder keeps its own copy of the configuration so stop can write to its outputURL;
    // construction and destruction keep alive balanced.
    FakeRecorder(Script *script, ScreenRecorder::Configuration c) : m_script(script), m_configuration(std::move(c))
    {
        ++m_script->alive;
    }
    ~FakeRecorder() override { --m_script->alive; }
    // Waits at startGate when one is set, then reports a setup failure or success according to
    // startFails at that moment.
    QCoro::Task<Expected<void, RecorderError>> start() override
    {
        QCoro::Task<void> waiting = pass(m_script->startGate);
        co_await waiting;
        if (m_script->startFails)
            co_return unexpected(RecorderError::setupFailed(QStringLiteral("no display")));
        co_return Expected<void, RecorderError>();
    }
    void pause() override { ++m_script->pauses; }
    void resume() override { ++m_script->resumes; }
    // The timeout is ignored; on success the bytes "video" are written to the configured output,
    // and the cross-file-system test reads those bytes back to prove the recording was moved
    // whole.
    QCoro::Task<Expected<QString, RecorderError>> stop(std::chrono::milliseconds) override
    {
        QCoro::Task<void> waiting = pass(m_script->stopGate);
        co_await waiting;
        if (m_script->stopFails)
            co_return unexpected(RecorderError::setupFailed(QStringLiteral("writer broke")));
        writeFile(m_configuration.outputURL, "video");
        co_return m_configuration.outputURL;
    }
    void cancel() override { ++m_script->cancels; }

private:
    Script *m_script;
    ScreenRecorder::Configuration m_configuration;
};

// Counts live chromes through the fixture's chromeAlive, so a test can tell whether the session
// still holds its chrome.
struct FakeChrome : RecordingChrome {
    explicit FakeChrome(int *alive) : m_alive(alive) { ++*m_alive; }
    ~FakeChrome() override { --*m_alive; }
    int *m_alive;
};

// Builds a RecordingSessionManager whose services are all lambdas bound to this fixture: the bool
// fields steer them, and the lists and counters record what the session asked for.
struct Fixture {
    QTemporaryDir dir;
    Script script;
    // countdownGate also serves as the recorder's start or stop gate in tests that hold those
    // steps instead of the countdown.
    Gate countdownGate, transcodeGate;
    bool countdownRuns = true;
    bool holdCountdown = false, holdTranscode = false, transcodeFails = false;
    bool countdownCancelled = false;
    // Keeps the cancel flag handed to the latest transcode, so a test can check that quitting set
    // it.
    std::shared_ptr<std::atomic<bool>> transcodeCancel;
    std::vector<int> transcodeFps;
    // Milliseconds read through services.now; with runTicker off, time moves only when a test adds
    // to this and calls tick.
    qint64 now = 1000;
    int chromeAlive = 0, chromesMade = 0, tempFolders = 0;
    RecordingChromeRequest lastChrome;
    QStringList toasts, history, clipboard, stateChanges;
    std::unique_ptr<RecordingSessionManager> session;

    // Elsewhere than `dir` when a test puts it on another file system.
    QString saveRoot;
    QString saveFolder() const
    {
        return saveRoot.isEmpty() ? dir.filePath(QStringLiteral("Pictures/Quorvel")) : saveRoot;
    }

    Fixture()
    {
        RecordingSessionManager::Services s;
        // Every recorder made is logged here, so configurations.size() is the number of recorders
        // the session asked for.
        s.makeRecorder = [this](const ScreenRecorder::Configuration &c) {
            script.configurations.push_back(c);
            return std::make_unique<FakeRecorder>(&script, c);
        };
        // The fps handed in is logged in transcodeFps; the output GIF is written with a GIF header
        // so the clipboard and history steps see a real file.
        s.transcode = [this](QString mp4, QString gif, int fps, int,
                             std::shared_ptr<std::atomic<bool>> cancel) -> QCoro::Task<Expected<QString, GifError>> {
            transcodeCancel = cancel;
            transcodeFps.push_back(fps);
            if (holdTranscode) {
                QCoro::Task<void> waiting = pass(&transcodeGate);
                co_await waiting;
            }
            // Fails when told to, when the cancel flag was set while holding, or when no MP4
            // exists; the error code is 5 for a cancelled run and 3 otherwise.
            if (transcodeFails || *cancel || !QFileInfo::exists(mp4))
                co_return unexpected(GifError::make(*cancel ? 5 : 3));
            writeFile(gif, "GIF89a-bytes");
            co_return gif;
        };
        // The countdown ends false when countdownRuns is off or cancelCountdown was called;
        // holdCountdown parks it at countdownGate first.
        s.countdown = [this](int, QScreen *, QString message) -> QCoro::Task<bool> {
            EXPECT_EQ(message, QStringLiteral("秒后开始录制"));
            if (holdCountdown) {
                QCoro::Task<void> waiting = pass(&countdownGate);
                co_await waiting;
            }
            co_return countdownRuns && !countdownCancelled;
        };
        // Opening the gate lets a held countdown resume and return false instead of staying
        // parked.
        s.cancelCountdown = [this] {
            countdownCancelled = true;
            countdownGate.release();
        };
        s.makeChrome = [this](const RecordingChromeRequest &request) {
            ++chromesMade;
            lastChrome = request;
            return std::make_unique<FakeChrome>(&chromeAlive);
        };
        s.now = [this] { return now; };
        s.runTicker = false;
        s.saveFolder = [this] { return saveFolder(); };
        s.playSound = [] { return false; };
        s.beep = [] {};
        s.addToHistory = [this](const QString &path) { history << QFileInfo(path).fileName(); };
        s.copyToClipboard = [this](const QString &path) { clipboard << QFileInfo(path).fileName(); };
        s.toast = [this](const QString &text, const QString &icon) { toasts << text + QStringLiteral(" |") + icon; };
        // Folders are numbered from 1, so a test's first recording lands in cache/rec-1, the
        // folder the clean-up checks look for.
        s.makeTempFolder = [this]() -> std::optional<QString> {
            const QString folder = dir.filePath(QStringLiteral("cache/rec-%1").arg(++tempFolders));
            QDir().mkpath(folder);
            return folder;
        };
        // A fixed timestamp makes every saved and temporary file name predictable.
        s.timestamp = [] { return QStringLiteral("2026-03-07 09.05.31"); };
        s.pixelRatio = [](QScreen *) { return 1.0; };
        s.displayID = [](QScreen *) { return std::optional<quint32>(0); };
        session = std::make_unique<RecordingSessionManager>(s);
        // Records each on/off notice, so tests can check that "on" comes only once recording runs
        // and is paired with "off".
        session->onStateChange = [this](bool on) { stateChanges << (on ? "on" : "off"); };
    }

    ~Fixture()
    {
        // Recorders are let go through the event loop: before the script goes.
        session.reset();
        // The wait is bounded at 2000 ms, so a recorder that is never released fails the test
        // instead of hanging it.
        waitUntil([this] { return script.alive == 0; }, 2000);
    }

    // Defaults to MP4 with no countdown, the shortest path into the recording phase.
    RecordingSettings settings(RecordingFormat format = RecordingFormat::mp4, int countdown = 0) const
    {
        RecordingSettings r;
        r.format = format;
        r.countdownSeconds = countdown;
        return r;
    }
    // The session is given a null screen; the fake services that take a screen ignore it.
    void start(const RecordingSettings &r) { session->start(nullptr, QRect(10, 20, 300, 200), r); }
    // Polls through waitUntil and returns its result, so a phase never reached yields false for
    // ASSERT_TRUE.
    bool reach(Phase phase) { return waitUntil([&] { return session->phase() == phase; }); }
    // Rebuilds the temporary MP4 path from the newest folder number and the fixed timestamp, the
    // place the recording stays when the save folder is gone.
    QString tempMp4() const
    {
        return dir.filePath(QStringLiteral("cache/rec-%1/quorvel-rec-2026-03-07 09.05.31.mp4").arg(tempFolders));
    }
};

// Holds the session in each busy phase in turn and checks that a second start changes nothing and
// the held step later finishes with its first settings.
TEST(RecordingSession, StartIsRefusedInEveryPhaseButIdle)
{
    for (Phase held : {Phase::countingDown, Phase::starting, Phase::recording, Phase::paused, Phase::stopping,
                       Phase::finishing}) {
        SCOPED_TRACE(int(held));
        Fixture f;
        // Counting down is held at the countdown itself, which needs a countdown of 3; starting
        // and stopping are held at the recorder's start and stop gates.
        f.holdCountdown = held == Phase::countingDown;
        if (held == Phase::starting)
            f.script.startGate = &f.countdownGate;
        if (held == Phase::stopping)
            f.script.stopGate = &f.countdownGate;
        // Finishing only happens for a GIF, so that phase holds the transcode of a GIF recording.
        f.holdTranscode = held == Phase::finishing;
        const RecordingFormat format = held == Phase::finishing ? RecordingFormat::gif : RecordingFormat::mp4;
        f.start(f.settings(format, held == Phase::countingDown ? 3 : 0));
        if (held != Phase::countingDown && held != Phase::starting) {
            ASSERT_TRUE(f.reach(Phase::recording));
            if (held == Phase::paused)
                f.session->togglePause();
            if (held == Phase::stopping || held == Phase::finishing)
                f.session->stop();
        }
        ASSERT_TRUE(f.reach(held));

        // The refused start asks for 60 fps, so a recorder built from it would show up in
        // configurations.
        RecordingSettings other = f.settings(RecordingFormat::mp4, 0);
        other.fps = 60;
        f.start(other);
        QCoreApplication::processEvents();
        EXPECT_EQ(f.session->phase(), held);
        // At most one: a start held in the countdown has made no recorder yet, while the other
        // held phases have made the first one.
        EXPECT_LE(f.script.configurations.size(), 1u);

        // The held step goes on with what it started with.
        f.countdownGate.release();
        f.transcodeGate.release();
        if (held == Phase::countingDown || held == Phase::starting) {
            ASSERT_TRUE(f.reach(Phase::recording));
        }
        // The one recorder made used the first start's settings, 15 fps for the GIF run and 30 for
        // MP4, not the refused 60.
        EXPECT_EQ(f.script.configurations.at(0).fps, format == RecordingFormat::gif ? 15 : 30);
        f.session->stop();
        ASSERT_TRUE(f.reach(Phase::idle));
        if (held == Phase::finishing) {
            // The GIF was transcoded once at 12 fps and delivered under its final name.
            EXPECT_EQ(f.transcodeFps, std::vector<int>{12});
            EXPECT_EQ(f.history, QStringList{QStringLiteral("Quorvel 2026-03-07 09.05.31.gif")});
        }
    }
}

// A countdown that returns false leaves no trace: no recorder, toast, state change or chrome.
TEST(RecordingSession, CountdownCancelledEndsSilently)
{
    Fixture f;
    f.countdownRuns = false;
    f.start(f.settings(RecordingFormat::mp4, 3));
    ASSERT_TRUE(f.reach(Phase::idle));
    EXPECT_TRUE(f.script.configurations.empty());
    EXPECT_TRUE(f.toasts.isEmpty());
    EXPECT_TRUE(f.stateChanges.isEmpty());
    EXPECT_EQ(f.chromesMade, 0);
}

TEST(RecordingSession, StartOrStopFailureIsAToastWithoutChrome)
{
    {
        // A recorder that fails to start produces one failure toast carrying its message and never
        // turns the state on; the GIF's temporary folder is removed.
        Fixture f;
        f.script.startFails = true;
        f.start(f.settings(RecordingFormat::gif));
        ASSERT_TRUE(f.reach(Phase::idle));
        EXPECT_EQ(f.toasts, QStringList{QStringLiteral("录制启动失败：no display |xmark.circle")});
        EXPECT_EQ(f.chromesMade, 0);
        EXPECT_TRUE(f.stateChanges.isEmpty());
        EXPECT_FALSE(QFileInfo::exists(f.dir.filePath(QStringLiteral("cache/rec-1")))) << "temporary folder left";
    }
    {
        // A stop failure comes after recording began, so on/off is still paired and the chrome is
        // gone, but nothing reaches the history.
        Fixture f;
        f.script.stopFails = true;
        f.start(f.settings());
        ASSERT_TRUE(f.reach(Phase::recording));
        f.session->stop();
        ASSERT_TRUE(f.reach(Phase::idle));
        EXPECT_EQ(f.toasts, QStringList{QStringLiteral("录制失败：writer broke |xmark.circle")});
        EXPECT_TRUE(f.history.isEmpty());
        EXPECT_EQ(f.stateChanges, (QStringList{"on", "off"}));
        EXPECT_EQ(f.chromeAlive, 0);
    }
}

TEST(RecordingSession, Mp4IsSavedCopiedListedAndAnnounced)
{
    Fixture f;
    f.start(f.settings());
    ASSERT_TRUE(f.reach(Phase::recording));
    EXPECT_EQ(f.chromeAlive, 1);
    EXPECT_EQ(f.stateChanges, QStringList{"on"});
    EXPECT_TRUE(QFileInfo(f.saveFolder()).isDir()) << "the save folder is made at start";
    f.session->stop();
    // Checked straight after stop() returns, before the recorder's stop has finished: the chrome
    // is destroyed first.
    EXPECT_EQ(f.chromeAlive, 0) << "the chrome goes before the recorder is asked to stop";
    ASSERT_TRUE(f.reach(Phase::idle));
    const QString name = QStringLiteral("Quorvel 2026-03-07 09.05.31.mp4");
    EXPECT_TRUE(QFileInfo::exists(QDir(f.saveFolder()).filePath(name)));
    EXPECT_EQ(f.history, QStringList{name});
    EXPECT_EQ(f.clipboard, QStringList{name});
    // The MP4 is written straight to the save folder under its final name, so it is listed, copied
    // and announced without a move.
    EXPECT_EQ(f.toasts, QStringList{QStringLiteral("已保存并复制，可直接粘贴 · ") + name + " |record.circle"});
    EXPECT_EQ(f.stateChanges, (QStringList{"on", "off"}));
    waitUntil([&] { return f.script.alive == 0; });
    EXPECT_EQ(f.script.alive, 0);
}

TEST(RecordingSession, GifFinishingAndItsFailure)
{
    {
        Fixture f;
        RecordingSettings r = f.settings(RecordingFormat::gif);
        r.showKeystrokes = true;
        f.start(r);
        ASSERT_TRUE(f.reach(Phase::recording));
        // The chrome request asks for keystrokes off even though the settings asked for them.
        EXPECT_FALSE(f.lastChrome.showKeystrokes) << "a GIF never shows keys";
        f.session->stop();
        ASSERT_TRUE(f.reach(Phase::idle));
        const QString gif = QStringLiteral("Quorvel 2026-03-07 09.05.31.gif");
        EXPECT_EQ(f.history, QStringList{gif});
        EXPECT_EQ(f.clipboard, QStringList{gif});
        EXPECT_EQ(f.toasts.first(), QStringLiteral("正在转码 GIF… |arrow.triangle.2.circlepath"));
        // The first toast announces the transcode; once the GIF is delivered, the temporary folder
        // holding the MP4 is removed.
        EXPECT_FALSE(QFileInfo::exists(f.dir.filePath(QStringLiteral("cache/rec-1")))) << "temporary MP4 left";
    }
    {
        Fixture f;
        f.transcodeFails = true;
        f.start(f.settings(RecordingFormat::gif));
        ASSERT_TRUE(f.reach(Phase::recording));
        f.session->stop();
        ASSERT_TRUE(f.reach(Phase::idle));
        const QString kept = QStringLiteral("Quorvel 2026-03-07 09.05.31.mp4");
        // When the transcode fails, the MP4 is moved into the save folder under the GIF's base
        // name with .mp4, listed in the history but not copied.
        EXPECT_TRUE(QFileInfo::exists(QDir(f.saveFolder()).filePath(kept))) << "the recording is kept as MP4";
        EXPECT_EQ(f.history, QStringList{kept});
        EXPECT_TRUE(f.clipboard.isEmpty());
        EXPECT_EQ(f.toasts.last(), QStringLiteral("转码失败：视频读取失败，录像已另存为 ") + kept + " |xmark.circle");
    }
    {
        // The save folder went away meanwhile: the MP4 stays where it is, and
        // the toast says where.
        Fixture f;
        f.transcodeFails = true;
        f.start(f.settings(RecordingFormat::gif));
        ASSERT_TRUE(f.reach(Phase::recording));
        // Removing the save folder mid-recording leaves the session nowhere to move the MP4 after
        // the failed transcode.
        ASSERT_TRUE(QDir(f.saveFolder()).removeRecursively());
        f.session->stop();
        ASSERT_TRUE(f.reach(Phase::idle));
        EXPECT_TRUE(QFileInfo::exists(f.tempMp4()));
        EXPECT_TRUE(f.history.isEmpty());
        EXPECT_EQ(f.toasts.last(), QStringLiteral("转码失败：视频读取失败，录像仍在 ") + f.tempMp4() + " |xmark.circle");
    }
}

// makePlan is checked without a session, from settings, a rect, a pixel ratio, folders and a
// timestamp.
TEST(RecordingSession, RecorderParameters)
{
    struct Case {
        RecordingFormat format;
        int fps;
        RecordingQuality quality;
        double ratio;
        int recordFps, gifFps;
        double scale;
        int bitrate;
        bool audio;
    };
    // From these rows: a GIF records at its fps capped at 15 (30 gives 15, 10 gives 10) and
    // converts at up to 12; MP4 fps is clamped to 1..60 (0 gives 1, 500 gives 60); light quality
    // keeps scale 1 while high and original use the ratio; bitrate factors are 5, 7 and 12; only
    // MP4 keeps audio.
    const Case cases[] = {
        {RecordingFormat::gif, 30, RecordingQuality::high, 1, 15, 12, 1, 7, false},
        {RecordingFormat::gif, 10, RecordingQuality::original, 2, 10, 10, 2, 12, false},
        {RecordingFormat::mp4, 30, RecordingQuality::light, 2, 30, 12, 1, 5, true},
        {RecordingFormat::mp4, 60, RecordingQuality::light, 1, 60, 12, 1, 5, true},
        {RecordingFormat::mp4, 0, RecordingQuality::high, 1.25, 1, 12, 1.25, 7, true},
        {RecordingFormat::mp4, 500, RecordingQuality::original, 1, 60, 12, 1, 12, true},
    };
    for (const Case &c : cases) {
        RecordingSettings r;
        r.format = c.format;
        r.fps = c.fps;
        r.quality = c.quality;
        r.systemAudio = r.microphone = true;
        const auto plan = RecordingSessionManager::makePlan(r, QRect(1, 2, 30, 40), c.ratio, 3, "/save", "/tmp/q",
                                                            "2026-03-07 09.05.31");
        SCOPED_TRACE(c.fps);
        EXPECT_EQ(plan.configuration.fps, c.recordFps);
        if (c.format == RecordingFormat::gif) {
            EXPECT_EQ(plan.gifFps, c.gifFps);
            // A GIF records into the temporary folder under a prefixed name; an MP4 records
            // straight to its final name in the save folder.
            EXPECT_EQ(plan.configuration.outputURL, "/tmp/q/quorvel-rec-2026-03-07 09.05.31.mp4");
        } else {
            EXPECT_EQ(plan.configuration.outputURL, "/save/Quorvel 2026-03-07 09.05.31.mp4");
        }
        EXPECT_DOUBLE_EQ(plan.configuration.outputScale, c.scale);
        EXPECT_EQ(plan.configuration.bitrateFactor, c.bitrate);
        EXPECT_EQ(plan.configuration.systemAudio, c.audio);
        EXPECT_EQ(plan.configuration.microphone, c.audio);
        EXPECT_EQ(plan.configuration.rect, QRectF(1, 2, 30, 40));
        EXPECT_EQ(plan.configuration.excludedWindowTitles, QSet<QString>{"quorvel.recording-chrome"});
    }
}

// Traced: 10 s running, then 20 s paused, shows 00:10; after resuming, 5 s more shows 00:15, so
// paused time is left out.
TEST(RecordingSession, PausesAreLeftOutOfTheTimeAndTheMaximum)
{
    Fixture f;
    RecordingSettings r = f.settings();
    r.maxDurationMinutes = 1;
    f.start(r);
    ASSERT_TRUE(f.reach(Phase::recording));
    f.now += 10000;
    f.session->togglePause();
    f.now += 20000;
    f.session->tick();
    EXPECT_EQ(f.session->hudState()->elapsedText(), "00:10");
    EXPECT_TRUE(f.session->hudState()->isPaused());
    f.session->togglePause();
    f.now += 5000;
    f.session->tick();
    EXPECT_EQ(f.session->hudState()->elapsedText(), "00:15");
    EXPECT_EQ(f.script.pauses, 1);
    EXPECT_EQ(f.script.resumes, 1);
    // 75 s of wall clock, 59.9 s unpaused: still running.
    f.now += 44900;
    f.session->tick();
    EXPECT_EQ(f.session->phase(), Phase::recording);
    // The extra 100 ms brings unpaused time to 60 s, exactly the one-minute maximum, and that tick
    // stops the recording and delivers it.
    f.now += 100;
    f.session->tick();
    ASSERT_TRUE(f.reach(Phase::idle));
    EXPECT_EQ(f.history.size(), 1);

    Fixture unlimited;
    unlimited.start(unlimited.settings());
    ASSERT_TRUE(unlimited.reach(Phase::recording));
    // Without a maximum, ten hours keep recording, and minutes are not wrapped into hours: 600:00.
    unlimited.now += 10LL * 3600 * 1000;
    unlimited.session->tick();
    EXPECT_EQ(unlimited.session->phase(), Phase::recording);
    EXPECT_EQ(unlimited.session->hudState()->elapsedText(), "600:00");
}

// Cancel, even while paused, cancels the recorder once, toasts once, delivers nothing, skips the
// transcode and removes a GIF's temporary folder.
TEST(RecordingSession, CancelThrowsTheRecordingAway)
{
    for (bool gif : {false, true}) {
        Fixture f;
        f.start(f.settings(gif ? RecordingFormat::gif : RecordingFormat::mp4));
        ASSERT_TRUE(f.reach(Phase::recording));
        f.session->togglePause();
        f.session->cancel();
        ASSERT_TRUE(f.reach(Phase::idle));
        EXPECT_EQ(f.script.cancels, 1);
        EXPECT_EQ(f.toasts, QStringList{QStringLiteral("已取消录制 |xmark.circle")});
        EXPECT_TRUE(f.history.isEmpty());
        EXPECT_TRUE(f.clipboard.isEmpty());
        EXPECT_EQ(f.chromeAlive, 0);
        EXPECT_TRUE(f.transcodeFps.empty());
        if (gif) {
            EXPECT_FALSE(QFileInfo::exists(f.dir.filePath(QStringLiteral("cache/rec-1"))));
        }
        // A second cancel or stop finds nothing to do.
        f.session->cancel();
        f.session->stop();
        EXPECT_EQ(f.toasts.size(), 1);
    }
}

TEST(RecordingSession, QuitInEachPhase)
{
    {
        // Quitting in a held countdown cancels it, and one pass of the event loop brings the
        // session to idle without a recorder.
        Fixture f;
        f.holdCountdown = true;
        f.start(f.settings(RecordingFormat::mp4, 3));
        ASSERT_TRUE(f.reach(Phase::countingDown));
        f.session->finishForQuit(std::chrono::milliseconds(5000));
        EXPECT_TRUE(f.countdownCancelled);
        QCoreApplication::processEvents();
        EXPECT_EQ(f.session->phase(), Phase::idle);
        EXPECT_TRUE(f.script.configurations.empty());
    }
    {
        // Quitting while the recorder is still starting cancels it; once its start is released, no
        // chrome is ever made.
        Fixture f;
        f.script.startGate = &f.countdownGate;
        f.start(f.settings());
        ASSERT_TRUE(f.reach(Phase::starting));
        f.session->finishForQuit(std::chrono::milliseconds(5000));
        f.countdownGate.release();
        QCoreApplication::processEvents();
        EXPECT_EQ(f.session->phase(), Phase::idle);
        EXPECT_GE(f.script.cancels, 1);
        EXPECT_EQ(f.chromesMade, 0);
    }
    for (bool gif : {false, true}) {
        Fixture f;
        f.start(f.settings(gif ? RecordingFormat::gif : RecordingFormat::mp4));
        ASSERT_TRUE(f.reach(Phase::recording));
        // Quitting while recording is idle as soon as finishForQuit returns; a GIF run skips the
        // transcode and keeps its MP4 in the save folder, listed but not copied and not announced.
        f.session->finishForQuit(std::chrono::milliseconds(5000));
        EXPECT_EQ(f.session->phase(), Phase::idle);
        const QString kept = QStringLiteral("Quorvel 2026-03-07 09.05.31.mp4");
        EXPECT_TRUE(QFileInfo::exists(QDir(f.saveFolder()).filePath(kept))) << gif;
        EXPECT_EQ(f.history, QStringList{kept});
        EXPECT_TRUE(f.clipboard.isEmpty());
        EXPECT_TRUE(f.toasts.isEmpty()) << qPrintable(f.toasts.join(';'));
    }
    {
        // The held transcode is released by the timer while finishForQuit is waiting; the session
        // must have set the cancel flag, and the MP4 is kept instead of the GIF.
        Fixture f;
        f.holdTranscode = true;
        f.start(f.settings(RecordingFormat::gif));
        ASSERT_TRUE(f.reach(Phase::recording));
        f.session->stop();
        ASSERT_TRUE(f.reach(Phase::finishing));
        QTimer::singleShot(50, [&] { f.transcodeGate.release(); });
        f.session->finishForQuit(std::chrono::milliseconds(5000));
        EXPECT_EQ(f.session->phase(), Phase::idle);
        ASSERT_TRUE(f.transcodeCancel && *f.transcodeCancel);
        EXPECT_EQ(f.history, QStringList{QStringLiteral("Quorvel 2026-03-07 09.05.31.mp4")});
    }
}

// The cache on the disk, the save folder on a RAM disk: a GIF recording whose
// conversion fails, or is cut short by a quit, is kept in the save folder
// (copied across, not renamed) and listed in the history.
TEST(RecordingSession, GifRecordingKeptAcrossFileSystems)
{
    QTemporaryDir ram(QStringLiteral("/dev/shm/quorvel-test-XXXXXX"));
    ASSERT_TRUE(ram.isValid());
    const QString kept = QStringLiteral("Quorvel 2026-03-07 09.05.31.mp4");
    for (bool quit : {false, true}) {
        SCOPED_TRACE(quit ? "quit mid-conversion" : "failed conversion");
        Fixture f;
        // Comparing the device ids of the two folders shows whether they are on different file
        // systems; on the same one the case has nothing to prove and is skipped.
        struct stat disk {}, shm {};
        ASSERT_EQ(::stat(QFile::encodeName(f.dir.path()).constData(), &disk), 0);
        ASSERT_EQ(::stat(QFile::encodeName(ram.path()).constData(), &shm), 0);
        if (disk.st_dev == shm.st_dev)
            GTEST_SKIP() << "/dev/shm is on the same file system here";
        // Each case gets its own subfolder of the RAM disk, so the two runs cannot see each
        // other's files.
        f.saveRoot = ram.filePath(quit ? QStringLiteral("quit") : QStringLiteral("failed"));
        f.transcodeFails = !quit;
        f.holdTranscode = quit;
        f.start(f.settings(RecordingFormat::gif));
        ASSERT_TRUE(f.reach(Phase::recording));
        f.session->stop();
        if (quit) {
            ASSERT_TRUE(f.reach(Phase::finishing));
            QTimer::singleShot(50, [&] { f.transcodeGate.release(); });
            f.session->finishForQuit(std::chrono::milliseconds(5000));
        }
        ASSERT_TRUE(f.reach(Phase::idle));
        const QString path = QDir(f.saveFolder()).filePath(kept);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "the recording is not in the save folder";
        // The bytes written by the fake recorder are read back from the other file system, so the
        // copied file is the whole recording.
        EXPECT_EQ(file.readAll(), QByteArray("video"));
        EXPECT_EQ(f.history, QStringList{kept});
        EXPECT_FALSE(QFileInfo::exists(f.dir.filePath(QStringLiteral("cache/rec-1")))) << "temporary MP4 left";
        // Hidden files are listed too, so no partial or temporary copy may remain next to the kept
        // MP4.
        EXPECT_EQ(QDir(f.saveFolder()).entryList(QDir::Files | QDir::Hidden), QStringList{kept});
        if (!quit) {
            EXPECT_EQ(f.toasts.last(), QStringLiteral("转码失败：视频读取失败，录像已另存为 ") + kept + " |xmark.circle");
        }
    }
}

// Without a countdown the recorder starts only once the screen under the
// overlay has settled; after a countdown there is nothing to wait for.
TEST(RecordingSession, NoCountdownWaitsForTheScreenToSettle)
{
    // With no countdown, settleScreen is awaited once before any recorder is made; with a
    // countdown of 2 it is never called.
    for (int countdown : {0, 2}) {
        SCOPED_TRACE(countdown);
        Fixture f;
        Gate settled;
        int settles = 0;
        f.session->services().settleScreen = [&]() -> QCoro::Task<void> {
            ++settles;
            QCoro::Task<void> waiting = pass(&settled);
            co_await waiting;
        };
        f.start(f.settings(RecordingFormat::mp4, countdown));
        if (countdown == 0) {
            ASSERT_TRUE(f.reach(Phase::starting));
            // 50 ms held at the settle step must not be enough for a recorder to appear.
            QTest::qWait(50);
            EXPECT_TRUE(f.script.configurations.empty()) << "recording began over the overlay";
            settled.release();
        }
        ASSERT_TRUE(f.reach(Phase::recording));
        EXPECT_EQ(settles, countdown == 0 ? 1 : 0);
        EXPECT_EQ(f.script.configurations.size(), 1u);
    }
}

// The system's sound is connected before the countdown runs and handed to
// the recorder; a GIF or a recording without system sound connects nothing.
TEST(RecordingSession, SystemSoundConnectsAsTheCountdownBegins)
{
    struct Case {
        RecordingFormat format;
        bool systemAudio;
        bool connects;
    };
    for (const Case c : {Case{RecordingFormat::mp4, true, true}, Case{RecordingFormat::mp4, false, false},
                         Case{RecordingFormat::gif, true, false}}) {
        SCOPED_TRACE(std::string(c.format == RecordingFormat::gif ? "gif" : "mp4") + (c.systemAudio ? " sys" : ""));
        Fixture f;
        std::shared_ptr<EarlySystemSound> connected;
        int connections = 0;
        std::optional<int> connectionsAtCountdown;
        // The services are replaced on the live session, after the fixture built it.
        RecordingSessionManager::Services &s = f.session->services();
        s.connectSystemSound = [&] {
            ++connections;
            connected = EarlySystemSound::connect();
            return connected;
        };
        // The earlier countdown service is captured by value before the assignment, so the wrapper
        // forwards to it instead of calling itself.
        s.countdown = [&, countdown = s.countdown](int seconds, QScreen *screen, QString message) {
            connectionsAtCountdown = connections;
            return countdown(seconds, screen, message);
        };
        RecordingSettings r = f.settings(c.format, 3);
        r.systemAudio = c.systemAudio;
        r.microphone = true;
        f.start(r);
        ASSERT_TRUE(f.reach(Phase::recording));
        // The count seen when the countdown starts shows the connection was made before it; a GIF
        // or a run without system audio never connects.
        EXPECT_EQ(connectionsAtCountdown, std::optional<int>(c.connects ? 1 : 0));
        EXPECT_EQ(connections, c.connects ? 1 : 0);
        ASSERT_EQ(f.script.configurations.size(), 1u);
        // The recorder gets the connection made before the countdown, or a null pointer when none
        // was made.
        EXPECT_EQ(f.script.configurations[0].earlySystemSound, connected);
        f.session->stop();
        ASSERT_TRUE(f.reach(Phase::idle));
    }
}

// The chrome's own callbacks drive the session: pause acts at once, and stop must not destroy the
// chrome during the click that asked for it.
TEST(RecordingSession, HeadsUpButtonsActAfterTheirClick)
{
    Fixture f;
    f.start(f.settings());
    ASSERT_TRUE(f.reach(Phase::recording));
    f.lastChrome.onTogglePause();
    EXPECT_EQ(f.session->phase(), Phase::paused);
    f.lastChrome.onStop();
    // The button that was clicked is part of the chrome: it must outlive its click.
    EXPECT_EQ(f.chromeAlive, 1);
    ASSERT_TRUE(f.reach(Phase::idle));
    EXPECT_EQ(f.history.size(), 1);
}

// From these cases: seconds are truncated (59.9 gives 00:59), minutes are not capped (3725 gives
// 62:05, 6000 gives 100:00), and negative input shows 00:00.
TEST(RecordingSession, ElapsedText)
{
    const std::pair<double, const char *> cases[] = {{0, "00:00"},     {59.9, "00:59"}, {61, "01:01"},
                                                     {3725, "62:05"}, {6000, "100:00"}, {-3, "00:00"}};
    for (const auto &[seconds, text] : cases)
        EXPECT_EQ(elapsedText(seconds), QLatin1String(text)) << seconds;
}

TEST(RecordingClipboard, FileUrlAlwaysGifBytesUpToTheLimit)
{
    QTemporaryDir dir;
    // The space in one name checks URL encoding; the capital .GIF checks that the extension is
    // matched regardless of case.
    const QString mp4 = dir.filePath("a b.mp4"), gif = dir.filePath("c.GIF"), big = dir.filePath("big.gif");
    writeFile(mp4, "video");
    writeFile(gif, "GIF89a");
    {
        QFile f(big);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // One byte over maxClipboardGifBytes is enough to drop the image/gif data.
        ASSERT_TRUE(f.resize(maxClipboardGifBytes + 1));
    }
    // Every file is offered as a file URL and as a copy entry in the GNOME copied-files format;
    // only a GIF within the limit also carries its bytes as image/gif.
    std::unique_ptr<QMimeData> a(recordingMimeData(mp4)), b(recordingMimeData(gif)), c(recordingMimeData(big));
    EXPECT_EQ(a->urls(), QList<QUrl>{QUrl::fromLocalFile(mp4)});
    EXPECT_EQ(a->data("x-special/gnome-copied-files"), "copy\n" + QUrl::fromLocalFile(mp4).toEncoded());
    EXPECT_FALSE(a->hasFormat("image/gif"));
    EXPECT_EQ(b->data("image/gif"), "GIF89a");
    EXPECT_FALSE(c->hasFormat("image/gif"));
    EXPECT_EQ(c->urls(), QList<QUrl>{QUrl::fromLocalFile(big)});
}

} // namespace

#include "RecordingSessionTest.moc"
