// The recorder on the test desktop: a probe window of a known colour is
// recorded with the system sound (440 Hz into the null sink) and the
// microphone (an 880 Hz sine source), paused, killed, and refused.
#include "RecordingTestSupport.h"
#include "platform/X11ScreenGrabber.h"
#include "recording/GifTranscoder.h"
#include "recording/ScreenRecorder.h"
#include "support/TestSupport.h"

#include "support/AwaitTask.h"

#include <gtest/gtest.h>

#include <QCursor>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <iostream>

using namespace recordingtest;

namespace {

const QColor green(0, 200, 0);
const QColor magenta(255, 0, 255);
// Green is the probe's starting colour and the one the fixture waits for; magenta is the
// contrasting colour the tests switch to, so they can tell whether a stretch of time reached the
// video.
const QRect probeRect(100, 100, 401, 301); // an odd size: the video is 400 × 300

// A borderless window that bypasses the window manager and stays on top, placed exactly over
// probeRect, so the recorded region shows nothing but its fill colour.
class Probe : public QWidget {
public:
    Probe()
    {
        setWindowFlags(Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint | Qt::WindowStaysOnTopHint);
        setGeometry(probeRect);
    }
    // The new colour reaches the screen only after the event loop repaints, which is why the tests
    // follow each setColor with screenShows before timing anything.
    void setColor(const QColor &c)
    {
        color = c;
        update();
    }
    QColor color = green;

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), color); }
};

// Compares each of R, G and B separately against the tolerance. The default of 40 absorbs the
// shift from lossy h264/yuv420p encoding: a decoded (10, 190, 5) still counts as green (0, 200,
// 0).
bool near(QRgb a, const QColor &b, int tolerance = 40)
{
    return std::abs(qRed(a) - b.red()) <= tolerance && std::abs(qGreen(a) - b.green()) <= tolerance
        && std::abs(qBlue(a) - b.blue()) <= tolerance;
}

// Waits until the screen itself shows the colour at the probe's centre.
bool screenShows(const QColor &c)
{
    // Polls one screen pixel at the probe's centre. The tolerance here is 4 because the screen is
    // not compressed. Returns false if the colour has not appeared after 5000 ms.
    return testsupport::waitUntil(
        [&] {
            // The grab can come back empty, so the pixel is read only when an image exists.
            auto image = platform::X11ScreenGrabber::shared().grab(QRect(probeRect.center(), QSize(1, 1)));
            return image && near(image->pixel(0, 0), c, 4);
        },
        5000);
}

// The baseline every test starts from: the probe's rectangle at 30 fps, scale 1, cursor drawn.
// Tests copy it and change fps, audio or displayID. The output name contains a space, and the
// tests compare it verbatim.
ScreenRecorder::Configuration configuration(const QString &folder)
{
    ScreenRecorder::Configuration config;
    config.rect = probeRect;
    config.outputURL = QDir(folder).filePath(QStringLiteral("Quorvel test.mp4"));
    config.fps = 30;
    config.outputScale = 1;
    config.showsCursor = true;
    config.bitrateFactor = 5;
    return config;
}

QJsonObject probe(const QString &file)
{
    const QByteArray out = run(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"),
                                                           QStringLiteral("-show_streams"), QStringLiteral("-show_format"),
                                                           QStringLiteral("-of"), QStringLiteral("json"), file});
    // If ffprobe fails or prints nothing, fromJson yields a null document and an empty object, so
    // later lookups read as 0 or empty and the assertions fail instead of crashing.
    return QJsonDocument::fromJson(out).object();
}

// Every decoded frame as RGB of w × h (40 × 30 by default).
std::vector<QImage> smallFrames(const QString &file, int w = 40, int h = 30)
{
    const QByteArray raw = run(QStringLiteral("ffmpeg"),
                               {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), file,
                                QStringLiteral("-vf"), QStringLiteral("scale=%1:%2").arg(w).arg(h), QStringLiteral("-f"),
                                QStringLiteral("rawvideo"), QStringLiteral("-pix_fmt"), QStringLiteral("rgb24"),
                                QStringLiteral("-")});
    std::vector<QImage> frames;
    // Bytes in one rgb24 frame: 40 × 30 × 3 = 3600 by default.
    const qsizetype size = qsizetype(w) * h * 3;
    // Takes only whole frames and drops a trailing partial chunk. copy() is needed because the
    // QImage constructor only wraps raw's buffer, which is freed on return.
    for (qsizetype at = 0; at + size <= raw.size(); at += size)
        frames.push_back(QImage(reinterpret_cast<const uchar *>(raw.constData() + at), w, h, w * 3,
                                QImage::Format_RGB888)
                             .copy());
    return frames;
}

// Strength of one frequency in a track's last second (Goertzel).
double power(const QString &file, int track, double frequency)
{
    const QByteArray raw = run(QStringLiteral("ffmpeg"),
                               {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), file,
                                QStringLiteral("-map"), QStringLiteral("0:a:%1").arg(track), QStringLiteral("-ac"),
                                QStringLiteral("1"), QStringLiteral("-ar"), QStringLiteral("48000"),
                                QStringLiteral("-f"), QStringLiteral("f32le"), QStringLiteral("-")});
    const auto *samples = reinterpret_cast<const float *>(raw.constData());
    // Integer division drops any incomplete float at the end of the output.
    const qsizetype count = raw.size() / qsizetype(sizeof(float));
    // The whole track: a source delivers in bursts, so its last second may
    // still be the silence that pads the track to the stop.
    const qsizetype n = count;
    // Goertzel coefficient 2·cos(2πf/48000); for 440 Hz that is about 1.9967.
    const double k = 2 * std::cos(2 * M_PI * frequency / 48000);
    double s1 = 0, s2 = 0;
    // With n equal to count the loop starts at sample 0.
    for (qsizetype i = count - n; i < count; ++i) {
        const double s0 = samples[i] + k * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    // Squared magnitude divided by the sample count. The max with 1 makes an empty decode return 0
    // instead of dividing by zero.
    return (s1 * s1 + s2 * s2 - k * s1 * s2) / double(std::max<qsizetype>(1, n));
}


class ScreenRecorderX11 : public ::testing::Test {
protected:
    // Each test gets a fresh temporary folder and a new probe window, so file listings start empty
    // and the screen starts green.
    void SetUp() override
    {
        if (!testsupport::haveX11())
            GTEST_SKIP() << "needs the test X server";
        ASSERT_TRUE(dir.isValid());
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // Waits for the real screen pixel, not just the expose event, so the first recorded frames
        // already show the painted window.
        ASSERT_TRUE(screenShows(green));
    }
    // Hidden files are listed too, so a leftover partial file such as ".… .part" is caught.
    QStringList files() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden); }

    QTemporaryDir dir;
    Probe window;
};

} // namespace

TEST_F(ScreenRecorderX11, RecordsVideoAndBothAudioTracks)
{
    // The pointer sits inside the probe: it must be drawn into the video.
    QCursor::setPos(probeRect.topLeft() + QPoint(300, 60));
    // System audio and microphone are both on, which yields two audio tracks besides the video.
    ScreenRecorder::Configuration config = configuration(dir.path());
    config.systemAudio = true;
    config.microphone = true;
    ScreenRecorder recorder(config);
    // Blocks until the start task completes; on failure the recorder's user message is printed
    // with the assertion.
    const Expected<void, RecorderError> started = testsupport::awaitTask(recorder.start());
    ASSERT_TRUE(started.hasValue()) << started.error().userMessage().toStdString();
    // The null sink's monitor delivers its first audio after about 2.2 s.
    QTest::qWait(4000);
    const Expected<QString, RecorderError> stopped = testsupport::awaitTask(recorder.stop(std::chrono::seconds(30)));
    ASSERT_TRUE(stopped.hasValue()) << stopped.error().userMessage().toStdString();
    // The stop result is the final path, and it must match the configured output name exactly.
    EXPECT_EQ(*stopped, config.outputURL);
    // Exactly one file is left, so no hidden partial file survives a normal stop.
    EXPECT_EQ(files(), QStringList{QStringLiteral("Quorvel test.mp4")});

    const QJsonObject info = probe(*stopped);
    const QJsonArray streams = info.value(QStringLiteral("streams")).toArray();
    // Expected order is video, then system sound, then microphone; the power checks below rely on
    // audio indices 0 and 1 in that order.
    ASSERT_EQ(streams.size(), 3) << QJsonDocument(info).toJson().toStdString();
    const QJsonObject video = streams[0].toObject();
    EXPECT_EQ(video.value(QStringLiteral("codec_name")).toString(), QStringLiteral("h264"));
    EXPECT_EQ(video.value(QStringLiteral("pix_fmt")).toString(), QStringLiteral("yuv420p"));
    // The 401 × 301 region comes out as 400 × 300, even sizes as yuv420p requires.
    EXPECT_EQ(video.value(QStringLiteral("width")).toInt(), 400);
    EXPECT_EQ(video.value(QStringLiteral("height")).toInt(), 300);
    for (int i = 1; i <= 2; ++i) {
        const QJsonObject audio = streams[i].toObject();
        EXPECT_EQ(audio.value(QStringLiteral("codec_name")).toString(), QStringLiteral("aac"));
        EXPECT_EQ(audio.value(QStringLiteral("profile")).toString(), QStringLiteral("LC"));
        EXPECT_EQ(audio.value(QStringLiteral("sample_rate")).toString(), QStringLiteral("48000"));
        EXPECT_EQ(audio.value(QStringLiteral("channels")).toInt(), 2);
    }
    // A still screen is held until the stop.
    const double duration = info.value(QStringLiteral("format")).toObject().value(QStringLiteral("duration")).toString().toDouble();
    // About 4 s of waiting; the 3.5–4.8 s window leaves room for start and stop overhead.
    EXPECT_GT(duration, 3.5);
    EXPECT_LT(duration, 4.8);

    const std::vector<QImage> frames = smallFrames(*stopped);
    ASSERT_FALSE(frames.empty());
    // Pixel (10, 20) of the 40 × 30 frame maps to (100, 200) of the video, well away from the
    // pointer at (300, 60).
    EXPECT_TRUE(near(frames.back().pixel(10, 20), green)) << std::hex << frames.back().pixel(10, 20);
    // Around the pointer (x 300, y 60) something is not green.
    const std::vector<QImage> full = smallFrames(*stopped, 400, 300);
    ASSERT_FALSE(full.empty());
    // Counts non-green pixels in the 30 × 30 box around the pointer; more than 10 means a cursor
    // was drawn.
    int cursorPixels = 0;
    for (int y = 50; y < 80; ++y)
        for (int x = 290; x < 320; ++x)
            cursorPixels += near(full.back().pixel(x, y), green) ? 0 : 1;
    EXPECT_GT(cursorPixels, 10);

    // System sound (440 Hz) in the first track, the microphone (880 Hz) in the second.
    EXPECT_GT(power(*stopped, 0, 440), 20 * power(*stopped, 0, 880));
    EXPECT_GT(power(*stopped, 1, 880), 20 * power(*stopped, 1, 440));
    // A floor on the microphone tone, so a nearly silent track cannot pass the ratio test on noise
    // alone.
    EXPECT_GT(power(*stopped, 1, 880), 1e-3);
}

// A GIF recording of a screen that changes twice in four seconds: the video
// holds few frames, and the GIF made from it still plays as long as the
// recording (within a frame), each picture until the next change.
TEST_F(ScreenRecorderX11, GifOfAStillScreenLastsAsLongAsTheRecording)
{
    ScreenRecorder::Configuration config = configuration(dir.path());
    // At 15 fps one frame lasts 1/15 s, the unit of the GIF duration tolerance below.
    config.fps = 15;
    ScreenRecorder recorder(config);
    ASSERT_TRUE(testsupport::awaitTask(recorder.start()).hasValue());
    // Timeline: about 1.5 s green, 1.5 s magenta, then 1 s green again.
    QTest::qWait(1500);
    window.setColor(magenta);
    ASSERT_TRUE(screenShows(magenta));
    QTest::qWait(1500);
    window.setColor(green);
    ASSERT_TRUE(screenShows(green));
    QTest::qWait(1000);
    const Expected<QString, RecorderError> stopped = testsupport::awaitTask(recorder.stop(std::chrono::seconds(30)));
    ASSERT_TRUE(stopped.hasValue());
    const double duration =
        probe(*stopped).value(QStringLiteral("format")).toObject().value(QStringLiteral("duration")).toString().toDouble();
    // A hard stop, because the GIF check below compares against this duration.
    ASSERT_GT(duration, 3.5);

    const Expected<QString, GifError> gif =
        GifTranscoder::transcodeNow(*stopped, dir.filePath(QStringLiteral("still.gif")), 12, 960);
    ASSERT_TRUE(gif.hasValue()) << gif.error().userMessage().toStdString();
    QFile file(*gif);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const GifFacts facts = readGif(file.readAll());
    ASSERT_TRUE(facts.valid);
    int total = 0;
    // GIF frame delays are in hundredths of a second.
    for (int d : facts.delays)
        total += d;
    // Example: a 4.03 s video allows 1/15 + 0.01 ≈ 0.077 s either way, so the delays must add up
    // to roughly 396–410.
    EXPECT_NEAR(total / 100.0, duration, 1.0 / 15 + 0.01) << facts.delays.size() << " frames";
    // Both colours stay up for most of their time, not 1/12 s each.
    EXPECT_GE(*std::max_element(facts.delays.begin(), facts.delays.end()), 90);
}

TEST_F(ScreenRecorderX11, PausedTimeIsCutOut)
{
    ScreenRecorder recorder(configuration(dir.path()));
    ASSERT_TRUE(testsupport::awaitTask(recorder.start()).hasValue());
    QTest::qWait(1000);
    // Timeline: 1 s recorded, then about 2.5 s paused, then 1 s recorded. Magenta appears only
    // during the pause.
    recorder.pause();
    // The pause gets time to take effect before magenta reaches the screen.
    QTest::qWait(200);
    window.setColor(magenta);
    ASSERT_TRUE(screenShows(magenta));
    QTest::qWait(2000);
    window.setColor(green);
    // Green is back on screen before resuming, so the first frame after the pause is not magenta.
    ASSERT_TRUE(screenShows(green));
    recorder.resume();
    QTest::qWait(1000);
    const Expected<QString, RecorderError> stopped = testsupport::awaitTask(recorder.stop(std::chrono::seconds(30)));
    ASSERT_TRUE(stopped.hasValue());

    const std::vector<QImage> frames = smallFrames(*stopped);
    ASSERT_FALSE(frames.empty());
    for (size_t i = 0; i < frames.size(); ++i)
        ASSERT_FALSE(near(frames[i].pixel(10, 20), magenta)) << "frame " << i;
    const double duration =
        probe(*stopped).value(QStringLiteral("format")).toObject().value(QStringLiteral("duration")).toString().toDouble();
    EXPECT_GT(duration, 1.5);
    EXPECT_LT(duration, 3.0); // the paused ~2.5 s are gone
}

TEST_F(ScreenRecorderX11, RefusalsLeaveNoFile)
{
    {
        ScreenRecorder::Configuration config = configuration(dir.path());
        config.displayID = 0x7fff1234; // no such display
        ScreenRecorder recorder(config);
        const Expected<void, RecorderError> started = testsupport::awaitTask(recorder.start());
        ASSERT_FALSE(started.hasValue());
        // Compares the full localised user message, not just failure.
        EXPECT_EQ(started.error().userMessage(), QStringLiteral("录制启动失败：找不到显示器"));
    }
    {
        // Only a monitor is left as the default source: no microphone.
        ASSERT_FALSE(run(QStringLiteral("pactl"), {QStringLiteral("set-default-source"), QStringLiteral("ci_sink.monitor")}).isNull());
        ScreenRecorder::Configuration config = configuration(dir.path());
        config.microphone = true;
        ScreenRecorder recorder(config);
        const Expected<void, RecorderError> started = testsupport::awaitTask(recorder.start());
        // The default source is restored before the assertions, because a failing ASSERT returns
        // early and would leave later tests without a microphone.
        run(QStringLiteral("pactl"), {QStringLiteral("set-default-source"), QStringLiteral("ci_mic")});
        ASSERT_FALSE(started.hasValue());
        EXPECT_EQ(started.error().userMessage(), QStringLiteral("录制启动失败：找不到麦克风设备"));
    }
    {
        // A cancelled recording keeps nothing.
        ScreenRecorder recorder(configuration(dir.path()));
        ASSERT_TRUE(testsupport::awaitTask(recorder.start()).hasValue());
        QTest::qWait(500);
        // Files may be removed asynchronously after cancel, so the folder is polled for up to 10
        // s.
        recorder.cancel();
        EXPECT_TRUE(testsupport::waitUntil([&] { return files().isEmpty(); }, 10000));
    }
    // After all three cases the folder holds no final or partial file.
    EXPECT_TRUE(files().isEmpty()) << files().join(QLatin1Char(' ')).toStdString();
}

TEST_F(ScreenRecorderX11, StopPastItsDeadlineStillFinishesTheFile)
{
    const QString target = configuration(dir.path()).outputURL;
    {
        ScreenRecorder recorder(configuration(dir.path()));
        ASSERT_TRUE(testsupport::awaitTask(recorder.start()).hasValue());
        QTest::qWait(1000);
        // A 1 ms deadline is almost certain to pass. Stop may still succeed, so the error text is
        // checked only if it fails.
        const Expected<QString, RecorderError> stopped = testsupport::awaitTask(recorder.stop(std::chrono::milliseconds(1)));
        if (!stopped) {
            EXPECT_EQ(stopped.error().userMessage(), QStringLiteral("录制启动失败：finishWriting -110"));
        }
        // The recorder goes away while its thread may still be finishing.
    }
    // The file may appear only after the recorder is destroyed, while its thread finishes, so this
    // polls for up to 20 s.
    ASSERT_TRUE(testsupport::waitUntil([&] { return QFileInfo::exists(target); }, 20000));
    EXPECT_EQ(files(), QStringList{QStringLiteral("Quorvel test.mp4")});
    EXPECT_FALSE(smallFrames(target).empty());
}

// Runs in a child process that the next test kills.
TEST(ScreenRecorderChild, RecordsUntilKilled)
{
    const QString folder = qEnvironmentVariable("QUORVEL_RECORDER_CHILD_DIR");
    // The variable is set only by the parent test; without it this test skips, so a normal run
    // never enters the endless loop.
    if (folder.isEmpty())
        GTEST_SKIP() << "only as the child of KilledRecordingStaysPlayable";
    Probe window;
    window.show();
    ScreenRecorder recorder(configuration(folder));
    ASSERT_TRUE(testsupport::awaitTask(recorder.start()).hasValue());
    // std::endl flushes, so the parent sees the marker only after start has succeeded.
    std::cout << "RECORDING" << std::endl;
    // Toggles the colour every 100 ms without end, so frames keep changing until the process is
    // killed.
    for (int tick = 0;; ++tick) {
        window.setColor(tick % 2 ? green : magenta);
        QTest::qWait(100);
    }
}

TEST_F(ScreenRecorderX11, KilledRecordingStaysPlayable)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QUORVEL_RECORDER_CHILD_DIR"), dir.path());
    child.setProcessEnvironment(env);
    // Runs this same test binary, filtered to the child test, with the folder passed through the
    // environment.
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=ScreenRecorderChild.*")});
    ASSERT_TRUE(testsupport::waitUntil([&] { return child.readAllStandardOutput().contains("RECORDING"); }, 20000));
    QTest::qWait(3000);
    ::kill(pid_t(child.processId()), SIGKILL);
    child.waitForFinished(5000);

    const QStringList left = files();
    // Only the hidden ".part" file remains; the final name is never created.
    ASSERT_EQ(left, QStringList{QStringLiteral(".Quorvel test.mp4.part")});
    const QString part = dir.filePath(left.first());
    QString why;
    // -xerror makes ffmpeg stop at the first decode error. A non-null result means a clean exit;
    // otherwise why holds the error text.
    EXPECT_FALSE(run(QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-xerror"),
                                               QStringLiteral("-i"), part, QStringLiteral("-f"), QStringLiteral("null"),
                                               QStringLiteral("-")},
                     &why)
                     .isNull())
        << why.toStdString();
    // About 3 s at 30 fps should yield far more than 10 frames; at least 10 must decode.
    EXPECT_GE(smallFrames(part).size(), 10u);
}
