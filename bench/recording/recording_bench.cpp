// Helper of bench/recording/run.sh, which times it from outside:
//   recording_bench text-window                 full-screen random text, repainted 30 times a second
//   recording_bench record <out.mp4> <seconds>  records the whole primary screen at 30 fps
//   recording_bench record-chrome <out.mp4> <seconds>  the same with the recording's chrome, clicks and keys
//   recording_bench gif <in.mp4> <out.gif> <fps> <maxWidth>
//   recording_bench sound <out.mp4> <seconds>   a window flashing with beeps, recorded with the system sound
//   recording_bench sound-playing <out.mp4> <seconds>  only the sink's own tone, started just after the
//                                               sink rendered far ahead (no countdown)
// `record` prints one line of the recorder's counters; `sound` one line of
// where the sound starts, its longest hole and how far beeps and flashes
// drift apart (needs PulseAudio with a tone playing into the default sink);
// `sound-playing` how long the start waited for the sound and where it is.
#include "recording/GifTranscoder.h"
#include "recording/RecordingChromeWindows.h"
#include "recording/RecordingHudState.h"
#include "recording/ScreenRecorder.h"
#include "recording/SoundCheck.h"
#include "support/AwaitTask.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPainter>
#include <QRandomGenerator>
#include <QScreen>
#include <QStaticText>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <optional>
#include <string_view>
#include <sys/resource.h>
#include <vector>

namespace {

class RandomText : public QWidget {
public:
    RandomText()
    {
        setWindowFlags(Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
        setGeometry(QGuiApplication::primaryScreen()->geometry());
        QFont font;
        font.setPixelSize(14);
        setFont(font);
        // Laid out once: the window must keep up with 30 repaints a second
        // even at 4K, so every repaint only picks lines and colours at random.
        auto *random = QRandomGenerator::global();
        for (int n = 0; n < 512; ++n) {
            QString line;
            for (int i = 0; i < 40; ++i)
                line += QChar(char16_t(random->bounded(33, 127)));
            m_lines.push_back(QStaticText(line));
            m_lines.back().prepare(QTransform(), font);
        }
        connect(&m_timer, &QTimer::timeout, this, [this] { update(); });
        // How often the window really repaints (it may fall behind 30 Hz at 4K):
        // QUORVEL_BENCH_PAINT_LOG=1 prints the rate every five seconds.
        if (qEnvironmentVariableIsSet("QUORVEL_BENCH_PAINT_LOG")) {
            connect(&m_report, &QTimer::timeout, this, [this] {
                std::fprintf(stderr, "text-window paints/s %.1f\n", m_paints / 5.0);
                m_paints = 0;
            });
            m_report.start(5000);
        }
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.start(1000 / 30);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        ++m_paints;
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        auto *random = QRandomGenerator::global();
        const int lineHeight = 18;
        const int chunk = 40 * 8;
        for (int y = 0; y < height(); y += lineHeight) {
            p.setPen(QColor::fromHsv(random->bounded(360), 200, 120));
            for (int x = 4; x < width(); x += chunk)
                p.drawStaticText(x, y, m_lines[random->bounded(int(m_lines.size()))]);
        }
    }

private:
    QTimer m_timer;
    QTimer m_report;
    int m_paints = 0;
    std::vector<QStaticText> m_lines;
};

// The GUI thread's CPU time so far, in seconds.
double guiThreadCpu()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
           + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

int record(const QString &out, double seconds, bool chrome)
{
    ScreenRecorder::Configuration config;
    QScreen *screen = QGuiApplication::primaryScreen();
    config.rect = QRectF(QPointF(0, 0), screen->geometry().size());
    config.outputURL = out;
    config.fps = 30;
    config.outputScale = screen->devicePixelRatio();
    config.showsCursor = true;
    config.bitrateFactor = 5;
    ScreenRecorder recorder(config);
    const Expected<void, RecorderError> started = testsupport::awaitTask(recorder.start());
    if (!started) {
        std::fprintf(stderr, "start failed: %s\n", qUtf8Printable(started.error().userMessage()));
        return 1;
    }
    // With the recording's chrome: the border and heads-up display around
    // an inset region, click ripples and the keystroke bar fed by the
    // desktop's input (the script drives xdotool meanwhile).
    RecordingHUDState hud;
    std::unique_ptr<RecordingChromeWindows> windows;
    if (chrome) {
        RecordingChromeRequest request;
        request.screen = screen;
        request.region = QRect(QPoint(0, 0), screen->geometry().size()).adjusted(40, 40, -40, -200);
        request.hud = &hud;
        request.showClicks = request.showKeystrokes = true;
        windows = std::make_unique<RecordingChromeWindows>(request);
    }
    const double cpuBefore = guiThreadCpu();
    QEventLoop wait;
    QTimer::singleShot(int(seconds * 1000), &wait, &QEventLoop::quit);
    wait.exec();
    const double guiCpu = guiThreadCpu() - cpuBefore;
    windows.reset();
    const Expected<QString, RecorderError> stopped = testsupport::awaitTask(recorder.stop());
    if (!stopped) {
        std::fprintf(stderr, "stop failed: %s\n", qUtf8Printable(stopped.error().userMessage()));
        return 1;
    }
    const ScreenRecorder::Statistics s = recorder.statistics();
    auto perFrame = [](qint64 us, qint64 n) { return n > 0 ? double(us) / 1000.0 / double(n) : 0.0; };
    std::printf("grabs=%lld idle=%lld queueDrops=%lld missedTicks=%lld written=%lld guiCpuPerSecond=%.4f"
                " msPerFrame grab=%.1f compare=%.1f convert=%.1f encode=%.1f\n",
                s.grabs, s.idle, s.queueDrops, s.missedTicks, s.framesWritten, guiCpu / seconds,
                perFrame(s.grabUs, s.grabs), perFrame(s.compareUs, s.grabs), perFrame(s.convertUs, s.framesWritten),
                perFrame(s.encodeUs, s.framesWritten));
    return 0;
}

class Flasher : public QWidget {
public:
    Flasher()
    {
        setWindowFlags(Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint | Qt::WindowStaysOnTopHint);
        setGeometry(100, 100, 320, 240);
    }
    void paint(const QColor &c)
    {
        m_color = c;
        repaint();
        QGuiApplication::sync();
    }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), m_color); }

private:
    QColor m_color = Qt::black;
};

void wait(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The first track of a stopped recording, with the figures both sound
// benches print: where the sound starts, its longest hole and how long
// before the stop it ends (both ends -1 when nothing is heard at all).
struct HeardTrack {
    QString file;
    std::vector<float> samples;
    double startMs = -1;
    double longestGapMs = 0;
    double endBeforeStopMs = -1;
};

// Stops the recording and listens to its first track; nothing (said on
// stderr) when the stop failed.
std::optional<HeardTrack> stopAndListen(ScreenRecorder &recorder)
{
    const Expected<QString, RecorderError> stopped = testsupport::awaitTask(recorder.stop());
    if (!stopped) {
        std::fprintf(stderr, "stop failed: %s\n", qUtf8Printable(stopped.error().userMessage()));
        return std::nullopt;
    }
    HeardTrack track{*stopped, soundcheck::decodeTrack(*stopped, 0)};
    // The sink's own tone (any sound at all) for presence.
    const soundcheck::Presence heard = soundcheck::presence(soundcheck::windowLevels(track.samples), 0.01);
    track.longestGapMs = double(heard.longestGapUs) / 1000;
    if (heard.any) {
        track.startMs = double(heard.firstUs) / 1000;
        track.endBeforeStopMs = double(track.samples.size()) * 1000 / soundcheck::kRate - double(heard.endUs) / 1000;
    }
    return track;
}

// Records the flashing window with the system sound: a beep is played with
// every flash, at the moment the flash is shown.
// The sound benchmarks' recording: the system sound and a small area, no cursor.
ScreenRecorder::Configuration soundConfiguration(const QString &out)
{
    ScreenRecorder::Configuration config;
    config.rect = QRectF(100, 100, 320, 240);
    config.outputURL = out;
    config.systemAudio = true;
    config.showsCursor = false;
    return config;
}

int sound(const QString &out, double seconds)
{
    Flasher window;
    window.show();
    window.paint(Qt::black);
    soundcheck::BeepPlayer player(nullptr);
    if (!player.isRunning()) {
        std::fprintf(stderr, "no PulseAudio sink to play into\n");
        return 1;
    }
    wait(2500); // the sink leaves its long blocks once something plays with low latency
    ScreenRecorder recorder(soundConfiguration(out));
    const Expected<void, RecorderError> started = testsupport::awaitTask(recorder.start());
    if (!started) {
        std::fprintf(stderr, "start failed: %s\n", qUtf8Printable(started.error().userMessage()));
        return 1;
    }
    const qint64 startedAt = soundcheck::monotonicUs();
    std::vector<qint64> shown; // flash minus beep, as the source showed them
    wait(700);
    while (soundcheck::monotonicUs() - startedAt < qint64(seconds * 1e6) - 1000000) {
        const std::optional<qint64> beepAt = player.beep(150, 2000);
        if (!beepAt)
            break;
        while (soundcheck::monotonicUs() < *beepAt) {
        }
        window.paint(Qt::white);
        shown.push_back(soundcheck::monotonicUs() - *beepAt);
        wait(300);
        window.paint(Qt::black);
        wait(450);
    }
    wait(std::max(0, int(seconds * 1000 - double(soundcheck::monotonicUs() - startedAt) / 1000)));
    const std::optional<HeardTrack> heard = stopAndListen(recorder);
    if (!heard)
        return 1;
    // The beeps for timing.
    const std::vector<qint64> beeps = soundcheck::onsets(soundcheck::windowTone(heard->samples, 2000), 0.1);
    std::vector<qint64> flashes;
    bool lit = false;
    for (const soundcheck::Frame &frame : soundcheck::videoFrames(heard->file)) {
        const bool white = qGray(frame.image.pixel(4, 3)) > 200;
        if (white && !lit)
            flashes.push_back(frame.us);
        lit = white;
    }
    const size_t n = std::min({beeps.size(), flashes.size(), shown.size()});
    double sum = 0, worst = 0;
    for (size_t i = 0; i < n; ++i) {
        const double offset = double((flashes[i] - beeps[i]) - shown[i]) / 1000;
        sum += offset;
        worst = std::max(worst, std::abs(offset));
    }
    std::printf("sound start %.0f ms  longest gap %.0f ms  end %.0f ms before the stop  "
                "A/V offset mean %+.0f ms worst %.0f ms (%zu of %zu flashes)\n",
                heard->startMs, heard->longestGapMs, heard->endBeforeStopMs, n ? sum / double(n) : 0.0, worst, n,
                shown.size());
    return 0;
}

// Records the tone that already plays into the default sink, with nothing
// else playing: the sink renders it up to two seconds ahead, and the start
// comes just after it did.
int soundPlaying(const QString &out, double seconds)
{
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        const std::optional<qint64> ahead = soundcheck::sinkRenderedAheadUs("@DEFAULT_SINK@");
        if (!ahead) {
            std::fprintf(stderr, "no PulseAudio sink\n");
            return 1;
        }
        if (*ahead >= 1500000 || waited.elapsed() > 5000)
            break;
        wait(20);
    }
    ScreenRecorder recorder(soundConfiguration(out));
    const qint64 asked = soundcheck::monotonicUs();
    const Expected<void, RecorderError> started = testsupport::awaitTask(recorder.start());
    if (!started) {
        std::fprintf(stderr, "start failed: %s\n", qUtf8Printable(started.error().userMessage()));
        return 1;
    }
    const qint64 startUs = soundcheck::monotonicUs() - asked;
    wait(int(seconds * 1000));
    const std::optional<HeardTrack> heard = stopAndListen(recorder);
    if (!heard)
        return 1;
    std::printf("start took %.0f ms  sound start %.0f ms  longest gap %.0f ms  end %.0f ms before the stop\n",
                double(startUs) / 1000, heard->startMs, heard->longestGapMs, heard->endBeforeStopMs);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // The GIF conversion needs no GUI: its memory is measured without one.
    if (argc >= 2 && argv[1] == std::string_view("gif")) {
        QCoreApplication app(argc, argv);
        const QStringList args = app.arguments();
        if (args.size() < 6)
            return 2;
        const Expected<QString, GifError> gif =
            GifTranscoder::transcodeNow(args[2], args[3], args[4].toInt(), args[5].toInt());
        if (!gif) {
            std::fprintf(stderr, "%s\n", qUtf8Printable(gif.error().userMessage()));
            return 1;
        }
        return 0;
    }
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() >= 2 && args[1] == QLatin1String("text-window")) {
        RandomText window;
        window.show();
        return app.exec();
    }
    if (args.size() >= 4 && args[1] == QLatin1String("record"))
        return record(args[2], args[3].toDouble(), false);
    if (args.size() >= 4 && args[1] == QLatin1String("record-chrome"))
        return record(args[2], args[3].toDouble(), true);
    if (args.size() >= 4 && args[1] == QLatin1String("sound"))
        return sound(args[2], args[3].toDouble());
    if (args.size() >= 4 && args[1] == QLatin1String("sound-playing"))
        return soundPlaying(args[2], args[3].toDouble());
    std::fprintf(stderr, "usage: recording_bench text-window | record[-chrome] <out.mp4> <seconds> | sound[-playing] <out.mp4> <seconds> | gif <in> <out> <fps> <maxWidth>\n");
    return 2;
}
