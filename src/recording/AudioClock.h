#pragma once
// The time of each sample of one audio capture stream, on the recording's
// clock (CLOCK_MONOTONIC µs). A stream counts its own samples (holes
// included), so sample n is at `offset + n / rate`; only the offset is
// estimated, from the server's timing reports, which are noisy and, early on,
// may date the stream too early (a report taken as sound began to flow). So
// the offset is settled on the latest report of a short start window, then
// follows the reports slowly (the sound card's clock may drift from the
// system's) and jumps only when they stay off by more than the tolerance
// (samples lost by the server). Arrival jitter never moves a sample.
#include <QtGlobal>

#include <optional>

class AudioClock {
public:
    // `settleUs`: how long after the first fragment the offset is taken as
    // settled; `toleranceUs`: how far reports may stray before a jump.
    AudioClock(int sampleRate, qint64 settleUs, qint64 toleranceUs);

    // A fragment beginning at stream sample `position` arrived at
    // `arrivedUs`; the server dates its first sample `measuredUs` (nothing
    // when it had no timing yet).
    void observe(qint64 position, std::optional<qint64> measuredUs, qint64 arrivedUs);

    // Whether times are final: the start window is over.
    bool settled() const { return m_settled; }
    bool isSet() const { return m_offset.has_value(); }
    // The time of stream sample `position` (after the first observe()).
    qint64 timeOf(qint64 position) const;

private:
    int m_rate;
    qint64 m_settleUs;
    qint64 m_toleranceUs;
    std::optional<double> m_offset;
    std::optional<qint64> m_firstArrival;
    bool m_settled = false;
    bool m_sawMeasure = false; // a server report came in the start window
    int m_strays = 0; // reports in a row off by more than the tolerance
};
