#include "recording/RecordingTimeline.h"

#include <algorithm>
#include <cmath>

RecordingTimeline::RecordingTimeline(int fps) : m_interval(1000000 / std::max(1, fps)) {}

std::optional<qint64> RecordingTimeline::video(qint64 raw)
{
    if (m_paused)
        return std::nullopt;
    if (!m_started) {
        // The file begins at the first frame that is kept; a pause before it
        // has nothing to cut.
        m_started = true;
        m_origin = raw;
    } else if (m_pauseBegan) {
        // First frame after a pause: the gap since the last frame before it
        // shrinks to one frame interval.
        m_offset += (raw - *m_pauseBegan) - m_interval;
        m_cuts.push_back(Cut{*m_pauseBegan + m_interval, raw, m_offset});
        m_pauseBegan.reset();
    }
    const qint64 t = raw - m_origin - m_offset;
    m_lastRaw = raw;
    m_lastVideo = t;
    return t;
}

RecordingTimeline::AudioPlace RecordingTimeline::audio(qint64 raw) const
{
    if (!m_started)
        return {AudioFate::wait};
    if (raw < m_origin)
        return {AudioFate::drop};
    if (m_pauseBegan && raw >= *m_pauseBegan + m_interval) {
        // Inside the open pause; after a resume the next frame decides where
        // the pause ends (what comes before that frame is cut).
        return {m_paused ? AudioFate::drop : AudioFate::wait};
    }
    qint64 offset = 0;
    for (auto cut = m_cuts.rbegin(); cut != m_cuts.rend(); ++cut) {
        if (raw >= cut->from) {
            if (raw < cut->to)
                return {AudioFate::drop};
            offset = cut->offset;
            break;
        }
    }
    return {AudioFate::keep, raw - m_origin - offset};
}

void RecordingTimeline::pause()
{
    if (m_paused)
        return;
    m_paused = true;
    // Before the first frame there is no time line yet to cut.
    if (m_started && !m_pauseBegan)
        m_pauseBegan = m_lastRaw;
}

void RecordingTimeline::resume()
{
    m_paused = false;
}

std::optional<qint64> RecordingTimeline::extensionAt(qint64 now) const
{
    if (!m_started)
        return std::nullopt;
    const qint64 t = m_pauseBegan ? m_lastVideo + m_interval : now - m_origin - m_offset;
    if (t <= m_lastVideo)
        return std::nullopt;
    return t;
}

QSize recordingPixelSize(const QRectF &rect, double outputScale)
{
    auto side = [outputScale](double points) {
        const double pixels = std::trunc(points * outputScale);
        if (!(pixels >= 2))
            return 0;
        const qint64 whole = qint64(std::min(pixels, 65536.0));
        return int(whole & ~qint64(1));
    };
    return QSize(side(rect.width()), side(rect.height()));
}

qint64 recordingBitRate(QSize size, int bitrateFactor)
{
    const qint64 byFormula = qint64(size.width()) * qint64(size.height()) * qint64(bitrateFactor);
    return std::max<qint64>(2000000, byFormula);
}
