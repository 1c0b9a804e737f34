#pragma once
// What a viewer hears and sees in a recording with sound, for the tests and
// bench/recording: a player that beeps into a PulseAudio sink at a known
// moment (the way a video player times its sound), and readers of a file's
// sound (10-ms windows) and frame times through the ffmpeg tools.
#include <QByteArray>
#include <QImage>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <optional>
#include <time.h>
#include <vector>

namespace soundcheck {

constexpr int kRate = 48000;
constexpr int kWindow = kRate / 100; // 10 ms

inline qint64 monotonicUs()
{
    timespec ts {};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

inline QByteArray runTool(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return {};
    return p.readAllStandardOutput();
}

// Plays silence into a sink with 20 ms of latency, as a video player would,
// and beeps on request. Its low latency also makes the sink render in short
// blocks, as on a desktop where something plays.
class BeepPlayer {
public:
    explicit BeepPlayer(const char *device)
    {
        m_loop = pa_threaded_mainloop_new();
        m_context = pa_context_new(pa_threaded_mainloop_get_api(m_loop), "beep player");
        pa_context_set_state_callback(m_context, &BeepPlayer::signal, this);
        if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
            return;
        pa_threaded_mainloop_lock(m_loop);
        pa_threaded_mainloop_start(m_loop);
        while (PA_CONTEXT_IS_GOOD(pa_context_get_state(m_context))
               && pa_context_get_state(m_context) != PA_CONTEXT_READY)
            pa_threaded_mainloop_wait(m_loop);
        if (pa_context_get_state(m_context) == PA_CONTEXT_READY) {
            const pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, kRate, 2};
            m_stream = pa_stream_new(m_context, "beeps", &spec, nullptr);
            pa_stream_set_state_callback(m_stream, &BeepPlayer::streamSignal, this);
            pa_stream_set_write_callback(m_stream, &BeepPlayer::writable, this);
            pa_buffer_attr attr;
            std::memset(&attr, 0xff, sizeof attr);
            attr.tlength = uint32_t(pa_usec_to_bytes(20000, &spec));
            const auto flags = pa_stream_flags_t(PA_STREAM_ADJUST_LATENCY | PA_STREAM_INTERPOLATE_TIMING
                                                 | PA_STREAM_AUTO_TIMING_UPDATE);
            pa_stream_connect_playback(m_stream, device, &attr, flags, nullptr, nullptr);
            while (PA_STREAM_IS_GOOD(pa_stream_get_state(m_stream)) && pa_stream_get_state(m_stream) != PA_STREAM_READY)
                pa_threaded_mainloop_wait(m_loop);
            m_running = pa_stream_get_state(m_stream) == PA_STREAM_READY;
        }
        pa_threaded_mainloop_unlock(m_loop);
    }
    ~BeepPlayer()
    {
        if (m_loop)
            pa_threaded_mainloop_stop(m_loop);
        if (m_stream) {
            pa_stream_disconnect(m_stream);
            pa_stream_unref(m_stream);
        }
        pa_context_disconnect(m_context);
        pa_context_unref(m_context);
        pa_threaded_mainloop_free(m_loop);
    }
    BeepPlayer(const BeepPlayer &) = delete;
    BeepPlayer &operator=(const BeepPlayer &) = delete;

    bool isRunning() const { return m_running; }

    // Starts a beep with the next write; the CLOCK_MONOTONIC time at which
    // its first sample plays (the stream's latency says when), once written.
    std::optional<qint64> beep(int ms, double frequency)
    {
        if (!m_running)
            return std::nullopt;
        pa_threaded_mainloop_lock(m_loop);
        m_frequency = frequency;
        m_beepLeft = kRate * ms / 1000;
        m_playsAt.reset();
        while (!m_playsAt)
            pa_threaded_mainloop_wait(m_loop);
        const qint64 at = *m_playsAt;
        pa_threaded_mainloop_unlock(m_loop);
        return at;
    }

private:
    static void signal(pa_context *, void *self)
    {
        pa_threaded_mainloop_signal(static_cast<BeepPlayer *>(self)->m_loop, 0);
    }
    static void streamSignal(pa_stream *, void *self)
    {
        pa_threaded_mainloop_signal(static_cast<BeepPlayer *>(self)->m_loop, 0);
    }
    static void writable(pa_stream *s, size_t bytes, void *self)
    {
        auto *p = static_cast<BeepPlayer *>(self);
        const size_t frames = bytes / (2 * sizeof(float));
        std::vector<float> samples(frames * 2, 0.0f);
        const bool starting = p->m_beepLeft > 0 && p->m_beepDone == 0;
        for (size_t i = 0; i < frames && p->m_beepLeft > 0; ++i, --p->m_beepLeft, ++p->m_beepDone) {
            const float v = float(0.5 * std::sin(2 * M_PI * p->m_frequency * double(p->m_beepDone) / kRate));
            samples[2 * i] = samples[2 * i + 1] = v;
        }
        if (p->m_beepLeft == 0)
            p->m_beepDone = 0;
        pa_stream_write(s, samples.data(), samples.size() * sizeof(float), nullptr, 0, PA_SEEK_RELATIVE);
        if (starting) {
            // The latency covers the end of what was just written.
            pa_usec_t latency = 0;
            int negative = 0;
            const qint64 now = monotonicUs();
            if (pa_stream_get_latency(s, &latency, &negative) != 0)
                latency = 0;
            const qint64 end = now + (negative ? -qint64(latency) : qint64(latency));
            p->m_playsAt = end - qint64(frames) * 1000000 / kRate;
            pa_threaded_mainloop_signal(p->m_loop, 0);
        }
    }

    pa_threaded_mainloop *m_loop = nullptr;
    pa_context *m_context = nullptr;
    pa_stream *m_stream = nullptr;
    bool m_running = false;
    double m_frequency = 2000;
    int m_beepLeft = 0;
    int m_beepDone = 0;
    std::optional<qint64> m_playsAt;
};

// How far ahead of the present a sink has rendered its sound (its latency),
// in µs; nothing when it cannot be asked. A sink that only a stream without a
// latency wish plays into (the test desktop's own sine) renders up to two
// seconds ahead, and its monitor delivers nothing of that stretch to a
// stream connected after it was rendered.
inline std::optional<qint64> sinkRenderedAheadUs(const char *sink)
{
    pa_mainloop *loop = pa_mainloop_new();
    pa_context *context = pa_context_new(pa_mainloop_get_api(loop), "sink probe");
    std::optional<qint64> ahead;
    bool done = false;
    if (pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0) {
        while (PA_CONTEXT_IS_GOOD(pa_context_get_state(context)) && pa_context_get_state(context) != PA_CONTEXT_READY)
            pa_mainloop_iterate(loop, 1, nullptr);
        struct Answer {
            std::optional<qint64> *ahead;
            bool *done;
        } answer{&ahead, &done};
        if (pa_context_get_state(context) == PA_CONTEXT_READY) {
            pa_operation *op = pa_context_get_sink_info_by_name(
                context, sink,
                [](pa_context *, const pa_sink_info *info, int eol, void *data) {
                    auto *a = static_cast<Answer *>(data);
                    if (info)
                        *a->ahead = qint64(info->latency);
                    if (eol)
                        *a->done = true;
                },
                &answer);
            while (op && !done && pa_operation_get_state(op) == PA_OPERATION_RUNNING)
                pa_mainloop_iterate(loop, 1, nullptr);
            if (op)
                pa_operation_unref(op);
        }
        pa_context_disconnect(context);
    }
    pa_context_unref(context);
    pa_mainloop_free(loop);
    return ahead;
}

// One track of a file as mono 48 kHz floats, from its first sample (time 0
// of the file).
inline std::vector<float> decodeTrack(const QString &file, int track)
{
    const QByteArray raw = runTool(QStringLiteral("ffmpeg"),
                                   {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), file,
                                    QStringLiteral("-map"), QStringLiteral("0:a:%1").arg(track), QStringLiteral("-ac"),
                                    QStringLiteral("1"), QStringLiteral("-ar"), QString::number(kRate),
                                    QStringLiteral("-f"), QStringLiteral("f32le"), QStringLiteral("-")});
    std::vector<float> samples(size_t(raw.size()) / sizeof(float));
    std::memcpy(samples.data(), raw.constData(), samples.size() * sizeof(float));
    return samples;
}

// RMS of each 10-ms window.
inline std::vector<double> windowLevels(const std::vector<float> &samples)
{
    std::vector<double> levels;
    for (size_t at = 0; at + kWindow <= samples.size(); at += kWindow) {
        double sum = 0;
        for (size_t i = at; i < at + kWindow; ++i)
            sum += double(samples[i]) * samples[i];
        levels.push_back(std::sqrt(sum / kWindow));
    }
    return levels;
}

// Strength of one frequency in each 10-ms window (Goertzel, normalised to
// the amplitude of a sine).
inline std::vector<double> windowTone(const std::vector<float> &samples, double frequency)
{
    std::vector<double> strength;
    const double k = 2 * std::cos(2 * M_PI * frequency / kRate);
    for (size_t at = 0; at + kWindow <= samples.size(); at += kWindow) {
        double s1 = 0, s2 = 0;
        for (size_t i = at; i < at + kWindow; ++i) {
            const double s0 = samples[i] + k * s1 - s2;
            s2 = s1;
            s1 = s0;
        }
        strength.push_back(2 * std::sqrt(std::max(0.0, s1 * s1 + s2 * s2 - k * s1 * s2)) / kWindow);
    }
    return strength;
}

// Where sound is: the first and last loud window and the longest run of
// quiet windows between them, in µs of file time.
struct Presence {
    bool any = false;
    qint64 firstUs = 0, endUs = 0, longestGapUs = 0;
};
inline Presence presence(const std::vector<double> &levels, double threshold)
{
    Presence p;
    size_t quiet = 0;
    for (size_t i = 0; i < levels.size(); ++i) {
        if (levels[i] < threshold) {
            ++quiet;
            continue;
        }
        if (!p.any) {
            p.any = true;
            p.firstUs = qint64(i) * 10000;
        } else {
            p.longestGapUs = std::max(p.longestGapUs, qint64(quiet) * 10000);
        }
        quiet = 0;
        p.endUs = qint64(i + 1) * 10000;
    }
    return p;
}

// Windows where a tone begins after at least 100 ms without it, in µs.
inline std::vector<qint64> onsets(const std::vector<double> &strength, double threshold)
{
    std::vector<qint64> found;
    int quiet = 10;
    for (size_t i = 0; i < strength.size(); ++i) {
        if (strength[i] < threshold) {
            ++quiet;
            continue;
        }
        if (quiet >= 10)
            found.push_back(qint64(i) * 10000);
        quiet = 0;
    }
    return found;
}

// Each video frame's time (µs) and its picture scaled to w × h.
struct Frame {
    qint64 us = 0;
    QImage image;
};
inline std::vector<Frame> videoFrames(const QString &file, int w = 8, int h = 6)
{
    const QByteArray times = runTool(QStringLiteral("ffprobe"),
                                     {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
                                      QStringLiteral("v:0"), QStringLiteral("-show_entries"),
                                      QStringLiteral("frame=pts_time"), QStringLiteral("-of"), QStringLiteral("csv=p=0"),
                                      file});
    const QByteArray raw = runTool(QStringLiteral("ffmpeg"),
                                   {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), file,
                                    QStringLiteral("-fps_mode"), QStringLiteral("passthrough"), QStringLiteral("-vf"),
                                    QStringLiteral("scale=%1:%2").arg(w).arg(h), QStringLiteral("-f"),
                                    QStringLiteral("rawvideo"), QStringLiteral("-pix_fmt"), QStringLiteral("rgb24"),
                                    QStringLiteral("-")});
    // One time a line; a frame with side data adds an empty line.
    QList<QByteArray> lines;
    for (const QByteArray &line : times.split('\n'))
        if (!line.trimmed().isEmpty())
            lines.append(line.trimmed());
    std::vector<Frame> frames;
    const qsizetype size = qsizetype(w) * h * 3;
    for (qsizetype n = 0; n < lines.size() && (n + 1) * size <= raw.size(); ++n) {
        Frame f;
        f.us = qint64(std::llround(lines[n].split(',').first().toDouble() * 1e6));
        f.image = QImage(reinterpret_cast<const uchar *>(raw.constData() + n * size), w, h, w * 3, QImage::Format_RGB888)
                      .copy();
        frames.push_back(std::move(f));
    }
    return frames;
}

} // namespace soundcheck
