#pragma once
// One audio track of a recording on its way to the file: fragments of one
// capture stream are dated by the stream's own sample count (AudioClock),
// placed on the recording's time line by their capture time (so pauses cut
// the same moments out of sound and picture), held while their place is not
// yet known (before the first frame, after a resume until the next frame,
// while the clock settles) and cut at the stop. Plain arithmetic: the
// recorder thread owns one per track.
#include "recording/AudioClock.h"
#include "recording/RecordingTimeline.h"

#include <deque>
#include <functional>
#include <optional>
#include <vector>

class RecordingAudioFeed {
public:
    // Interleaved stereo samples and the file time of the first one.
    using Write = std::function<void(const float *samples, int frames, qint64 fileUs)>;
    RecordingAudioFeed(int sampleRate, qint64 toleranceUs, Write write);

    // `nowUs`: the time of the call. A monitor hands out sound its sink has
    // rendered ahead, dated when it plays; it waits until that time has
    // come, so a stop can still end it.
    void add(std::vector<float> samples, qint64 position, std::optional<qint64> measuredUs, qint64 arrivedUs,
             const RecordingTimeline &timeline, qint64 nowUs);
    // Writes what waited and can now be placed (after a frame, a pause, a resume).
    void flush(const RecordingTimeline &timeline, qint64 nowUs);
    // Nothing captured after `raw` (the stop) is written.
    void endAt(qint64 raw);
    // Capture time up to which the stream has delivered; nothing before its
    // first fragment.
    std::optional<qint64> reached() const;
    // At the end: places what it can, drops what still waits.
    void finish(const RecordingTimeline &timeline);

private:
    struct Piece {
        std::vector<float> samples;
        qint64 position = 0;
        int frames() const { return int(samples.size() / 2); }
    };
    // Writes the front of `piece`; false when the rest must wait.
    // `nowUs` nothing: the end, everything is placed or dropped.
    bool place(Piece &piece, const RecordingTimeline &timeline, std::optional<qint64> nowUs);

    int m_rate;
    AudioClock m_clock;
    Write m_write;
    std::deque<Piece> m_waiting;
    qint64 m_waitingFrames = 0;
    std::optional<qint64> m_end;
    std::optional<qint64> m_nextPosition;
};
