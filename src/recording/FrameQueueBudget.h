#pragma once
// How many converted frames may wait for the encoder: no more than a number
// of frames and no more than a number of bytes, so a 4K recording does not
// queue eight 12-MB frames. When full, the newest frame is the one dropped
// (the capture side never blocks). A frame larger than the whole byte budget
// still gets in when nothing waits, or a very large region would never record.
#include <cstddef>

class FrameQueueBudget {
public:
    FrameQueueBudget(size_t maxFrames, size_t maxBytes) : m_maxFrames(maxFrames), m_maxBytes(maxBytes) {}

    // Takes room for a frame of `bytes`; false when it does not fit (drop it).
    bool admit(size_t bytes);
    // The frame left the queue.
    void release(size_t bytes);

    size_t frames() const { return m_frames; }
    size_t bytes() const { return m_bytes; }

private:
    size_t m_maxFrames;
    size_t m_maxBytes;
    size_t m_frames = 0;
    size_t m_bytes = 0;
};
