#pragma once
// Audio input for recordings through the PulseAudio client library (PipeWire
// answers it too): the system's output (the default sink's monitor) or the
// default input device, as float 48 kHz stereo in 20 ms fragments, each with
// its place in the stream (samples counted from the start, a hole handed over
// as silence) and the server's date of its first sample (CLOCK_MONOTONIC: when
// it was captured, or for the monitor when it plays, by the server's latest
// timing report). Fragments are handed over on PulseAudio's own thread.
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class PulseAudioSource {
public:
    enum class Kind { system, microphone };
    struct Fragment {
        const float *samples = nullptr; // interleaved L/R
        int frames = 0;                 // samples per channel
        qint64 position = 0;            // of the first sample in the stream
        std::optional<qint64> measuredUs; // nothing while the server gave no timing
        qint64 arrivedUs = 0;
    };
    using Sink = std::function<void(const Fragment &)>;

    // Connects and checks the device: the default sink's monitor for the
    // system, a default source that is not a monitor for the microphone.
    // Nothing, with a reason for the log, when there is none.
    static std::unique_ptr<PulseAudioSource> open(Kind kind, QString *why);
    ~PulseAudioSource();
    PulseAudioSource(const PulseAudioSource &) = delete;
    PulseAudioSource &operator=(const PulseAudioSource &) = delete;

    // Starts delivering to `sink` until stop() (or destruction); an empty
    // sink lets the stream run and drops what it delivers. On a source
    // already started, the next fragment goes to the new sink.
    bool start(Sink sink, QString *why);
    // May be called from any thread but PulseAudio's, more than once.
    void stop();
    // How much sound the server hands over at once (µs), as it granted once
    // started: 20 ms where the device allows, else more (a source that
    // cannot go below its two-second latency delivers two seconds at once).
    qint64 fragmentUs() const { return m_fragmentUs; }

    struct Impl;

private:
    PulseAudioSource();
    std::unique_ptr<Impl> d;
    std::mutex m_stopping;
    std::atomic<qint64> m_fragmentUs{0};
};
