// Sound in real recordings on the test desktop: the 440 Hz sine playing into
// the null sink and the 880 Hz microphone are heard from the first frame to
// the stop without holes, a beep lines up with the flash shown with it, and
// both tracks play (enabled, titled). A player of our own keeps the sink in
// short blocks, as any low-latency player on a desktop does; without it the
// sink renders the sine up to two seconds ahead, and what already plays when
// a recording starts must still be heard from its first frame, with or
// without a countdown.
#include "RecordingTestSupport.h"
#include "SoundCheck.h"
#include "recording/RecordingSessionManager.h"
#include "recording/ScreenRecorder.h"
#include "support/AwaitTask.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <QCoro/QCoroTimer>

#include <functional>
#include <memory>

using namespace recordingtest;

namespace {

const QRect probeRect(200, 200, 320, 240);
const QColor dark(20, 20, 60);

class Probe : public QWidget {
public:
    Probe()
    {
        setWindowFlags(Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint | Qt::WindowStaysOnTopHint);
        setGeometry(probeRect);
    }
    // Paints at once and waits for the server to have it.
    void show(const QColor &c)
    {
        color = c;
        repaint();
        QGuiApplication::sync();
    }
    QColor color = dark;

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), color); }
};

ScreenRecorder::Configuration configuration(const QString &folder, bool microphone)
{
    ScreenRecorder::Configuration config;
    config.rect = probeRect;
    config.outputURL = QDir(folder).filePath(QStringLiteral("sound.mp4"));
    config.fps = 30;
    config.outputScale = 1;
    config.showsCursor = false;
    config.systemAudio = true;
    config.microphone = microphone;
    return config;
}

// Sound heard in `track` of `file` (10-ms windows of `frequency`): from at
// most 100 ms after the first frame to the end of the picture (`duration`, s),
// with no quiet stretch over 20 ms.
void expectHeardThroughout(const QString &file, int track, double frequency, double duration)
{
    const soundcheck::Presence heard =
        soundcheck::presence(soundcheck::windowTone(soundcheck::decodeTrack(file, track), frequency), 0.02);
    ASSERT_TRUE(heard.any);
    EXPECT_LE(heard.firstUs, 100000);
    EXPECT_LE(heard.longestGapUs, 20000);
    EXPECT_GE(double(heard.endUs) / 1e6, duration - 0.04);
}

QJsonArray streamsOf(const QString &file)
{
    return QJsonDocument::fromJson(run(QStringLiteral("ffprobe"),
                                       {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_streams"),
                                        QStringLiteral("-of"), QStringLiteral("json"), file}))
        .object()
        .value(QStringLiteral("streams"))
        .toArray();
}

double durationOf(const QJsonValue &stream)
{
    return stream.toObject().value(QStringLiteral("duration")).toString().toDouble();
}

class RecordingSoundX11 : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (!testsupport::haveX11())
            return;
        player = std::make_unique<soundcheck::BeepPlayer>("ci_sink");
        // The sink leaves its two-second blocks only once the block under
        // way is played.
        QTest::qWait(2500);
    }
    static void TearDownTestSuite() { player.reset(); }
    void SetUp() override
    {
        if (!testsupport::haveX11())
            GTEST_SKIP() << "needs the test X server";
        ASSERT_TRUE(player && player->isRunning());
        ASSERT_TRUE(dir.isValid());
        window.QWidget::show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.show(dark);
        QTest::qWait(200);
    }

    QString record(bool microphone, const std::function<void(qint64 started)> &meanwhile, qint64 *stoppedAt,
                   ScreenRecorder **running = nullptr)
    {
        ScreenRecorder recorder(configuration(dir.path(), microphone));
        const Expected<void, RecorderError> started = testsupport::awaitTask(recorder.start());
        EXPECT_TRUE(started.hasValue()) << (started ? "" : started.error().userMessage().toStdString());
        if (!started)
            return {};
        if (running)
            *running = &recorder;
        meanwhile(soundcheck::monotonicUs());
        *stoppedAt = soundcheck::monotonicUs();
        const Expected<QString, RecorderError> stopped = testsupport::awaitTask(recorder.stop(std::chrono::seconds(30)));
        EXPECT_TRUE(stopped.hasValue()) << (stopped ? "" : stopped.error().userMessage().toStdString());
        return stopped ? *stopped : QString();
    }

    static std::unique_ptr<soundcheck::BeepPlayer> player;
    QTemporaryDir dir;
    Probe window;
};

std::unique_ptr<soundcheck::BeepPlayer> RecordingSoundX11::player;

} // namespace

TEST_F(RecordingSoundX11, SoundRunsFromTheFirstFrameToTheStopWithoutHolesOnBothEnabledTracks)
{
    qint64 stoppedAt = 0;
    qint64 startedAt = 0;
    const QString file = record(
        true, [&](qint64 started) {
            startedAt = started;
            QTest::qWait(3000);
        },
        &stoppedAt);
    ASSERT_FALSE(file.isEmpty());

    const QJsonObject info = QJsonDocument::fromJson(
                                 run(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"),
                                                                 QStringLiteral("-show_streams"), QStringLiteral("-show_format"),
                                                                 QStringLiteral("-of"), QStringLiteral("json"), file}))
                                 .object();
    const QJsonArray streams = info.value(QStringLiteral("streams")).toArray();
    ASSERT_EQ(streams.size(), 3);
    const QStringList titles = {QStringLiteral("系统声音"), QStringLiteral("麦克风")};
    for (int i = 0; i < 2; ++i) {
        const QJsonObject audio = streams[i + 1].toObject();
        EXPECT_EQ(audio.value(QStringLiteral("codec_type")).toString(), QStringLiteral("audio"));
        EXPECT_EQ(audio.value(QStringLiteral("disposition")).toObject().value(QStringLiteral("default")).toInt(), 1)
            << "track " << i;
        // MP4 names a track in its handler box.
        EXPECT_EQ(audio.value(QStringLiteral("tags")).toObject().value(QStringLiteral("handler_name")).toString(), titles[i]);
    }

    // The picture lasts until the stop; sound is heard from at most 100 ms
    // after its first frame to the stop and not beyond (an AAC frame is 21 ms),
    // with no quiet 10-ms stretch over 20 ms.
    const double duration = durationOf(streams[0]);
    EXPECT_NEAR(duration, double(stoppedAt - startedAt) / 1e6, 0.3);
    for (int i = 1; i <= 2; ++i)
        EXPECT_LE(durationOf(streams[i]), duration + 0.045);
    {
        SCOPED_TRACE("system sound");
        expectHeardThroughout(file, 0, 440, duration);
    }
    {
        SCOPED_TRACE("microphone");
        expectHeardThroughout(file, 1, 880, duration);
    }
}

TEST_F(RecordingSoundX11, BeepsLineUpWithTheFlashesShownWithThem)
{
    struct Event {
        qint64 beepAt = 0;  // when the beep plays
        qint64 flashAt = 0; // when the flash reached the server
    };
    std::vector<Event> events;
    qint64 stoppedAt = 0;
    const QString file = record(
        false, [&](qint64) {
            QTest::qWait(1200);
            for (int i = 0; i < 4; ++i) {
                // A player shows the picture when its sound is heard.
                const std::optional<qint64> beepAt = player->beep(150, 2000);
                ASSERT_TRUE(beepAt.has_value());
                while (soundcheck::monotonicUs() < *beepAt - 2000)
                    QTest::qWait(1);
                while (soundcheck::monotonicUs() < *beepAt) {
                }
                window.show(Qt::white);
                events.push_back({*beepAt, soundcheck::monotonicUs()});
                QTest::qWait(300);
                window.show(dark);
                QTest::qWait(500);
            }
            QTest::qWait(300);
        },
        &stoppedAt);
    ASSERT_FALSE(file.isEmpty());
    ASSERT_EQ(events.size(), 4u);

    const std::vector<double> beep = soundcheck::windowTone(soundcheck::decodeTrack(file, 0), 2000);
    const std::vector<qint64> beeps = soundcheck::onsets(beep, 0.1);
    std::vector<qint64> flashes;
    bool lit = false;
    for (const soundcheck::Frame &frame : soundcheck::videoFrames(file)) {
        const bool white = qGray(frame.image.pixel(4, 3)) > 200;
        if (white && !lit)
            flashes.push_back(frame.us);
        lit = white;
    }
    ASSERT_EQ(beeps.size(), events.size());
    ASSERT_EQ(flashes.size(), events.size());
    for (size_t i = 0; i < events.size(); ++i) {
        SCOPED_TRACE("event " + std::to_string(i));
        // What the source itself showed apart (the paint may be late on a busy machine)...
        const qint64 shown = events[i].flashAt - events[i].beepAt;
        // ...is what the file shows apart, within 45 ms (10-ms windows, 33-ms frames).
        const qint64 recorded = flashes[i] - beeps[i];
        std::printf("event %zu: beep %.3f s flash %.3f s, source %+lld ms, file %+lld ms\n", i, beeps[i] / 1e6,
                    flashes[i] / 1e6, shown / 1000, recorded / 1000);
        EXPECT_LE(std::abs(recorded - shown), 45000);
    }
}

TEST_F(RecordingSoundX11, APauseCutsTheSameTimeOutOfSoundAndPicture)
{
    ScreenRecorder *recorder = nullptr;
    qint64 stoppedAt = 0;
    const QString file = record(
        false, [&](qint64) {
            QTest::qWait(1000);
            recorder->pause();
            QTest::qWait(1500);
            recorder->resume();
            QTest::qWait(1000);
        },
        &stoppedAt, &recorder);
    ASSERT_FALSE(file.isEmpty());
    const QJsonArray streams = streamsOf(file);
    ASSERT_EQ(streams.size(), 2);
    const double video = durationOf(streams[0]);
    EXPECT_NEAR(video, 2.0, 0.3); // the paused 1.5 s are gone
    EXPECT_NEAR(durationOf(streams[1]), video, 0.045);
    // The sound on both sides of the cut joins without a hole.
    expectHeardThroughout(file, 0, 440, video);
}

namespace {

bool sinkRendersFarAhead()
{
    const std::optional<qint64> ahead = soundcheck::sinkRenderedAheadUs("ci_sink");
    return ahead && *ahead >= 1000000;
}

// No player of our own here: only the desktop's sine plays into the sink,
// which renders it up to two seconds ahead. Each recording goes through the
// session as the app starts one, with the countdown of the parameter (s).
class PrePlayingSoundX11 : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        if (!testsupport::haveX11())
            GTEST_SKIP() << "needs the test X server";
        ASSERT_TRUE(dir.isValid());
        window.QWidget::show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.show(dark);
    }

    QTemporaryDir dir;
    Probe window;
};

} // namespace

TEST_P(PrePlayingSoundX11, WhatAlreadyPlaysIsHeardFromTheFirstFrameToTheStop)
{
    const int countdown = GetParam();
    RecordingSessionManager::Services s = RecordingSessionManager::defaultServices();
    QStringList toasts, history;
    s.toast = [&](const QString &text, const QString &) { toasts << text; };
    s.addToHistory = [&](const QString &path) { history << path; };
    s.copyToClipboard = [](const QString &) {};
    s.saveFolder = [&] { return dir.path(); };
    s.makeChrome = nullptr;
    // The countdown runs out at the worst moment: just after the sink has
    // rendered far ahead (unless sound connected earlier keeps it from that).
    s.countdown = [](int seconds, QScreen *, QString) -> QCoro::Task<bool> {
        auto counting = QCoro::sleepFor(std::chrono::seconds(seconds));
        co_await counting;
        testsupport::waitUntil(sinkRendersFarAhead, 2500);
        co_return true;
    };
    RecordingSessionManager session(s);
    RecordingSettings settings;
    settings.countdownSeconds = countdown;
    settings.systemAudio = true;
    settings.microphone = true;
    settings.showCursor = false;
    if (countdown == 0) {
        ASSERT_TRUE(testsupport::waitUntil(sinkRendersFarAhead, 5000)) << "the sink does not render ahead";
    }

    session.start(QGuiApplication::primaryScreen(), probeRect, settings);
    ASSERT_TRUE(testsupport::waitUntil([&] { return session.isActive(); }, 20000)) << qPrintable(toasts.join(';'));
    QTest::qWait(1500);
    session.stop();
    ASSERT_TRUE(testsupport::waitUntil([&] { return session.phase() == RecordingSessionManager::Phase::idle; }, 30000));
    ASSERT_EQ(history.size(), 1) << qPrintable(toasts.join(';'));

    const QJsonArray streams = streamsOf(history.first());
    ASSERT_EQ(streams.size(), 3);
    const double duration = durationOf(streams[0]);
    EXPECT_GE(duration, 1.3);
    {
        SCOPED_TRACE("system sound");
        expectHeardThroughout(history.first(), 0, 440, duration);
    }
    {
        SCOPED_TRACE("microphone");
        expectHeardThroughout(history.first(), 1, 880, duration);
    }
}

INSTANTIATE_TEST_SUITE_P(Countdowns, PrePlayingSoundX11, ::testing::Values(3, 0),
                         [](const ::testing::TestParamInfo<int> &info) {
                             return "Countdown" + std::to_string(info.param) + "s";
                         });

// A source that stops delivering (its sink suspended) does not hold the stop
// for the two and a half seconds the stop may wait for late sound; the file
// still lasts until the stop and keeps the sound heard before the silence.
TEST(QuietSoundX11, ASourceGoneQuietDoesNotHoldTheStop)
{
    if (!testsupport::haveX11())
        GTEST_SKIP() << "needs the test X server";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    Probe window;
    window.QWidget::show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.show(dark);
    auto suspend = [](bool on) {
        return QProcess::execute(QStringLiteral("pactl"), {QStringLiteral("suspend-sink"), QStringLiteral("ci_sink"),
                                                           on ? QStringLiteral("1") : QStringLiteral("0")});
    };
    struct Resume {
        std::function<int(bool)> suspend;
        ~Resume() { suspend(false); }
    } resume{suspend};

    ScreenRecorder recorder(configuration(dir.path(), false));
    const Expected<void, RecorderError> started = testsupport::awaitTask(recorder.start());
    ASSERT_TRUE(started.hasValue()) << started.error().userMessage().toStdString();
    QTest::qWait(1000);
    ASSERT_EQ(suspend(true), 0);
    QTest::qWait(800);
    const qint64 stopping = soundcheck::monotonicUs();
    const Expected<QString, RecorderError> stopped = testsupport::awaitTask(recorder.stop(std::chrono::seconds(30)));
    const qint64 took = soundcheck::monotonicUs() - stopping;
    ASSERT_TRUE(stopped.hasValue()) << stopped.error().userMessage().toStdString();
    std::printf("stop took %lld ms\n", took / 1000);
    EXPECT_LT(took, 2000000) << "the stop waited for a source that had gone quiet";

    const QJsonArray streams = streamsOf(*stopped);
    ASSERT_EQ(streams.size(), 2);
    EXPECT_NEAR(durationOf(streams[0]), 1.8, 0.3);
    const soundcheck::Presence heard =
        soundcheck::presence(soundcheck::windowTone(soundcheck::decodeTrack(*stopped, 0), 440), 0.02);
    ASSERT_TRUE(heard.any);
    EXPECT_LE(heard.firstUs, 100000);
    EXPECT_GE(heard.endUs, 900000);
}
