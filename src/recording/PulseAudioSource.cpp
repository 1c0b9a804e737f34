/*
 * Captures float 48 kHz stereo from a PulseAudio source on the client library's threaded main
 * loop: open() connects and looks the device up, start() creates the record stream, and stop()
 * (also run by the destructor) tears it down, in that order. Impl holds the state shared by the
 * caller's thread and the loop's callbacks, which is touched only with the loop lock held.
 * readable() copies nothing: it hands each peeked fragment to the sink, dated by dateOf() from the
 * server's timing report, then drops it.
 */
#include "recording/PulseAudioSource.h"

#include <pulse/pulseaudio.h>

#include <QByteArray>
#include <time.h>
#include <vector>

namespace {

qint64 microseconds(clockid_t clock)
{
    timespec ts {};
    clock_gettime(clock, &ts);
    return qint64(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

qint64 monotonicUs()
{
    return microseconds(CLOCK_MONOTONIC);
}

// A server report's wall-clock time on the monotonic clock.
qint64 monotonicOf(const timeval &wall)
{
    const qint64 wallUs = qint64(wall.tv_sec) * 1000000 + wall.tv_usec;
    // The report's age on the wall clock, taken off monotonic now: a report stamped 5 ms before
    // the current real time maps to monotonicUs() - 5000.
    return monotonicUs() - (microseconds(CLOCK_REALTIME) - wallUs);
}

// Float32 stereo makes one frame 8 bytes, the divisor wherever bytes become samples.
const pa_sample_spec sampleSpec{PA_SAMPLE_FLOAT32LE, 48000, 2};

} // namespace

struct PulseAudioSource::Impl {
    pa_threaded_mainloop *loop = nullptr;
    pa_context *context = nullptr;
    pa_stream *stream = nullptr;
    QByteArray device;
    Sink sink;
    // Advances even while no sink is set, so positions always count from the stream's start.
    qint64 position = 0; // samples handed over so far
    // Keeps dateOf() from stacking a new timing request on every fragment while one is
    // outstanding.
    bool timingAsked = false; // a timing report is on its way
    std::vector<float> silence;
    bool started = false;
    bool running = false; // the main loop's thread

    // Source lookup result.
    bool lookupDone = false;
    bool found = false;
    bool isMonitor = false;

    // The loop thread is stopped first, so no callback runs while the stream and context are
    // released.
    ~Impl()
    {
        if (running)
            pa_threaded_mainloop_stop(loop);
        if (stream)
            pa_stream_unref(stream);
        if (context) {
            pa_context_disconnect(context);
            pa_context_unref(context);
        }
        if (loop)
            pa_threaded_mainloop_free(loop);
    }

    // Wakes the waits in open() and start(), which re-read the state themselves.
    static void contextState(pa_context *, void *self)
    {
        pa_threaded_mainloop_signal(static_cast<Impl *>(self)->loop, 0);
    }
    static void streamState(pa_stream *, void *self)
    {
        pa_threaded_mainloop_signal(static_cast<Impl *>(self)->loop, 0);
    }
    // Called once per matching source and then once with eol set; found stays false when only the
    // eol call comes.
    static void sourceInfo(pa_context *, const pa_source_info *info, int eol, void *self)
    {
        auto *d = static_cast<Impl *>(self);
        if (info) {
            d->found = true;
            d->isMonitor = info->monitor_of_sink != PA_INVALID_INDEX;
        }
        if (eol) {
            d->lookupDone = true;
            pa_threaded_mainloop_signal(d->loop, 0);
        }
    }
    // Lets the next dateOf() without a usable report ask again.
    static void timingArrived(pa_stream *, int, void *self)
    {
        static_cast<Impl *>(self)->timingAsked = false;
    }
    // The date (CLOCK_MONOTONIC µs) of stream sample `at` by the server's
    // latest timing report: when the sample it had written last was
    // captured, or, for a monitor, when it plays (its sink renders ahead).
    // Nothing, and a fresh report asked for, while the latest was taken
    // before sound flowed: it dates the stream as if it had flowed since the
    // connection, while a monitor whose sink had rendered far ahead delivers
    // nothing for up to two seconds. The reports' own interpolation carries
    // that error on for a second or more, so the raw report is used.
    std::optional<qint64> dateOf(pa_stream *s, qint64 at)
    {
        const pa_timing_info *info = pa_stream_get_timing_info(s);
        if (!info || info->write_index_corrupt || info->write_index <= 0) {
            if (!timingAsked) {
                if (pa_operation *op = pa_stream_update_timing_info(s, &Impl::timingArrived, this)) {
                    timingAsked = true;
                    pa_operation_unref(op);
                }
            }
            return std::nullopt;
        }
        // write_index counts bytes: 960000 bytes is 120000 samples, 2.5 s.
        const qint64 written = info->write_index / qint64(pa_frame_size(&sampleSpec));
        // The report's timestamp moved back by the transport and source delays and forward by the
        // sink's, for a monitor whose sink renders ahead.
        const qint64 writtenAt = monotonicOf(info->timestamp) - qint64(info->transport_usec)
                                 - qint64(info->source_usec) + qint64(info->sink_usec);
        // A sample 960 past the last written one is dated 20000 µs later.
        return writtenAt + (at - written) * 1000000 / sampleSpec.rate;
    }
    static void readable(pa_stream *s, size_t, void *self)
    {
        auto *d = static_cast<Impl *>(self);
        const void *data = nullptr;
        size_t bytes = 0;
        // Takes every fragment that is ready in one callback; a hole comes back with null data but
        // a nonzero size.
        while (pa_stream_readable_size(s) > 0) {
            if (pa_stream_peek(s, &data, &bytes) < 0 || bytes == 0)
                return;
            // 7680 bytes give 960 frames, 20 ms.
            const int frames = int(bytes / pa_frame_size(&sampleSpec));
            if (d->sink && frames > 0) {
                Fragment fragment;
                fragment.arrivedUs = monotonicUs();
                // Dated before position advances, so the date is that of the fragment's first
                // sample.
                fragment.measuredUs = d->dateOf(s, d->position);
                if (data) {
                    fragment.samples = static_cast<const float *>(data);
                } else {
                    // A hole keeps its time as silence.
                    d->silence.assign(size_t(frames) * 2, 0.0f);
                    fragment.samples = d->silence.data();
                }
                fragment.frames = frames;
                fragment.position = d->position;
                d->sink(fragment);
            }
            d->position += frames;
            // The peeked memory is only valid until this drop, so the sink has to copy the samples
            // during its call.
            pa_stream_drop(s);
        }
    }
};

PulseAudioSource::PulseAudioSource() : d(std::make_unique<Impl>()) {}

PulseAudioSource::~PulseAudioSource()
{
    stop();
}

std::unique_ptr<PulseAudioSource> PulseAudioSource::open(Kind kind, QString *why)
{
    std::unique_ptr<PulseAudioSource> source(new PulseAudioSource);
    Impl *d = source->d.get();
    // Dropping the half-built source runs stop() and Impl's destructor, which release whatever was
    // created so far.
    auto fail = [why](const QString &text) {
        if (why)
            *why = text;
        return std::unique_ptr<PulseAudioSource>();
    };
    d->loop = pa_threaded_mainloop_new();
    if (!d->loop)
        return fail(QStringLiteral("pa_threaded_mainloop_new failed"));
    d->context = pa_context_new(pa_threaded_mainloop_get_api(d->loop), "Quorvel");
    if (!d->context)
        return fail(QStringLiteral("pa_context_new failed"));
    pa_context_set_state_callback(d->context, &Impl::contextState, d);
    // The flag keeps the library from spawning a server when none runs.
    if (pa_context_connect(d->context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        return fail(QString::fromUtf8(pa_strerror(pa_context_errno(d->context))));
    // Locked before the loop starts so that no state change can be signalled before the wait below
    // begins.
    pa_threaded_mainloop_lock(d->loop);
    if (pa_threaded_mainloop_start(d->loop) < 0) {
        pa_threaded_mainloop_unlock(d->loop);
        return fail(QStringLiteral("pa_threaded_mainloop_start failed"));
    }
    d->running = true;
    for (;;) {
        const pa_context_state_t state = pa_context_get_state(d->context);
        if (state == PA_CONTEXT_READY)
            break;
        if (!PA_CONTEXT_IS_GOOD(state)) {
            const QString text = QString::fromUtf8(pa_strerror(pa_context_errno(d->context)));
            pa_threaded_mainloop_unlock(d->loop);
            return fail(text);
        }
        // Releases the lock while waiting; contextState() signals on every change.
        pa_threaded_mainloop_wait(d->loop);
    }
    d->device = kind == Kind::system ? QByteArrayLiteral("@DEFAULT_MONITOR@") : QByteArrayLiteral("@DEFAULT_SOURCE@");
    pa_operation *op = pa_context_get_source_info_by_name(d->context, d->device.constData(), &Impl::sourceInfo, d);
    // Waits until the lookup has reported eol or the operation has stopped running.
    while (op && !d->lookupDone && pa_operation_get_state(op) == PA_OPERATION_RUNNING)
        pa_threaded_mainloop_wait(d->loop);
    if (op)
        pa_operation_unref(op);
    pa_threaded_mainloop_unlock(d->loop);
    if (!d->found)
        return fail(QStringLiteral("no source %1").arg(QString::fromLatin1(d->device)));
    // With no input device at all, the default source falls back to a monitor.
    if (kind == Kind::microphone && d->isMonitor)
        return fail(QStringLiteral("the default source is a monitor"));
    return source;
}

bool PulseAudioSource::start(Sink sink, QString *why)
{
    pa_threaded_mainloop_lock(d->loop);
    // Fragments are handed over on the main loop's thread with the lock held.
    d->sink = std::move(sink);
    if (d->started) {
        pa_threaded_mainloop_unlock(d->loop);
        return true;
    }
    d->stream = pa_stream_new(d->context, "Quorvel recording", &sampleSpec, nullptr);
    if (!d->stream) {
        pa_threaded_mainloop_unlock(d->loop);
        if (why)
            *why = QStringLiteral("pa_stream_new failed");
        return false;
    }
    pa_stream_set_state_callback(d->stream, &Impl::streamState, d.get());
    pa_stream_set_read_callback(d->stream, &Impl::readable, d.get());
    pa_buffer_attr attr {};
    // -1 leaves the buffer's maximum length to the server.
    attr.maxlength = uint32_t(-1);
    // 20 ms is 7680 bytes at 384000 bytes per second.
    attr.fragsize = uint32_t(pa_usec_to_bytes(20000, &sampleSpec)); // else the server sends ~2 s bursts
    // With ADJUST_LATENCY the fragment size sets the latency asked for; AUTO_TIMING_UPDATE keeps
    // the timing reports behind dateOf() fresh.
    const auto flags = pa_stream_flags_t(PA_STREAM_ADJUST_LATENCY | PA_STREAM_AUTO_TIMING_UPDATE);
    bool ok = pa_stream_connect_record(d->stream, d->device.constData(), &attr, flags) == 0;
    while (ok) {
        const pa_stream_state_t state = pa_stream_get_state(d->stream);
        if (state == PA_STREAM_READY)
            break;
        if (!PA_STREAM_IS_GOOD(state)) {
            ok = false;
            break;
        }
        pa_threaded_mainloop_wait(d->loop);
    }
    if (!ok && why)
        *why = QString::fromUtf8(pa_strerror(pa_context_errno(d->context)));
    d->started = ok;
    if (ok) {
        // The server may grant a larger fragment; the atomic lets fragmentUs() be read from other
        // threads.
        if (const pa_buffer_attr *granted = pa_stream_get_buffer_attr(d->stream))
            m_fragmentUs = qint64(pa_bytes_to_usec(granted->fragsize, &sampleSpec));
    }
    pa_threaded_mainloop_unlock(d->loop);
    return ok;
}

void PulseAudioSource::stop()
{
    // Serialises stops from several threads, and the running check turns repeated stops into
    // no-ops.
    std::lock_guard lock(m_stopping);
    if (!d->running)
        return;
    pa_threaded_mainloop_lock(d->loop);
    if (d->stream) {
        // Callbacks are cleared before the disconnect so that no fragment reaches a sink after
        // stop().
        pa_stream_set_read_callback(d->stream, nullptr, nullptr);
        pa_stream_set_state_callback(d->stream, nullptr, nullptr);
        pa_stream_disconnect(d->stream);
    }
    d->sink = nullptr;
    pa_threaded_mainloop_unlock(d->loop);
    // Called after the unlock, since the library does not allow stopping the loop with its lock
    // held or from its own thread.
    pa_threaded_mainloop_stop(d->loop);
    // Keeps the destructor from stopping the loop a second time.
    d->running = false;
}
