#pragma once
// Audio input for recordings through the PulseAudio client library (PipeWire
// answers it too): the system's output (the default sink's monitor) or the
// default input device, as float 48 kHz stereo in 20 ms fragments, each
// stamped with the CLOCK_MONOTONIC time of its first sample (arrival minus
// the stream's latency). Fragments are handed over on PulseAudio's own thread.
#include <QString>

#include <functional>
#include <memory>

class PulseAudioSource {
public:
    enum class Kind { system, microphone };
    // samples: interleaved L/R floats; frames: samples per channel.
    using Sink = std::function<void(const float *samples, int frames, qint64 stampUs)>;

    // Connects and checks the device: the default sink's monitor for the
    // system, a default source that is not a monitor for the microphone.
    // Nothing, with a reason for the log, when there is none.
    static std::unique_ptr<PulseAudioSource> open(Kind kind, QString *why);
    ~PulseAudioSource();
    PulseAudioSource(const PulseAudioSource &) = delete;
    PulseAudioSource &operator=(const PulseAudioSource &) = delete;

    // Starts delivering to `sink` until stop() (or destruction).
    bool start(Sink sink, QString *why);
    void stop();

    struct Impl;

private:
    PulseAudioSource();
    std::unique_ptr<Impl> d;
};
