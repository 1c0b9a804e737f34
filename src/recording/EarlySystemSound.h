#pragma once
// The system's sound, connected when a recording's countdown begins rather
// than when its first frame is taken. A sink that plays only streams without
// a latency wish renders their sound up to two seconds ahead, and a monitor
// connected afterwards gets nothing of that stretch: connected this early,
// the stretch has played out before the recording starts. Until the recorder
// takes the source over, what it delivers is dropped.
#include "recording/PulseAudioSource.h"

#include <memory>
#include <mutex>
#include <thread>

class EarlySystemSound {
public:
    // Connects on a thread of its own, so the caller (the GUI) never waits
    // for the sound server.
    static std::shared_ptr<EarlySystemSound> connect();
    // Waits for a connection still under way.
    ~EarlySystemSound();
    EarlySystemSound(const EarlySystemSound &) = delete;
    EarlySystemSound &operator=(const EarlySystemSound &) = delete;

    // The running source, once; nothing when it could not be connected (the
    // recorder then opens one itself and reports why it cannot).
    std::unique_ptr<PulseAudioSource> take();

private:
    EarlySystemSound() = default;
    void waitForConnection();

    std::mutex m_mutex;
    std::thread m_connecting;
    std::unique_ptr<PulseAudioSource> m_source;
};
