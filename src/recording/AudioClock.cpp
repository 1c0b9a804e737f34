#include "recording/AudioClock.h"

#include <algorithm>
#include <cmath>

namespace {

// Reports in a row that must agree before the clock jumps.
constexpr int kStraysBeforeJump = 5;
// Share of a report's difference taken per fragment once settled: drift of
// a sound card (~0.01 %) is followed within seconds, jitter is averaged out.
constexpr double kFollow = 1.0 / 64.0;

} // namespace

AudioClock::AudioClock(int sampleRate, qint64 settleUs, qint64 toleranceUs)
    : m_rate(std::max(1, sampleRate)), m_settleUs(settleUs), m_toleranceUs(toleranceUs)
{
}

void AudioClock::observe(qint64 position, std::optional<qint64> measuredUs, qint64 arrivedUs)
{
    const double start = double(position) * 1e6 / m_rate;
    // No bound from the arrival: a monitor hands out what its sink has
    // rendered ahead, dated when it will play. Without a report the arrival
    // stands in until one comes.
    const double estimate = double(measuredUs.value_or(arrivedUs)) - start;
    if (!m_firstArrival)
        m_firstArrival = arrivedUs;
    if (!m_settled) {
        // Stale reports date samples too early, never too late: the latest
        // of the window is the best.
        if (!m_offset || (measuredUs && (*m_offset < estimate || !m_sawMeasure)))
            m_offset = estimate;
        m_sawMeasure = m_sawMeasure || measuredUs.has_value();
        if (arrivedUs - *m_firstArrival >= m_settleUs)
            m_settled = true;
        return;
    }
    if (!measuredUs)
        return;
    const double difference = estimate - *m_offset;
    if (std::abs(difference) > double(m_toleranceUs)) {
        if (++m_strays >= kStraysBeforeJump) {
            m_offset = estimate;
            m_strays = 0;
        }
        return;
    }
    m_strays = 0;
    *m_offset += difference * kFollow;
}

qint64 AudioClock::timeOf(qint64 position) const
{
    return qint64(std::llround(m_offset.value_or(0) + double(position) * 1e6 / m_rate));
}
