#include "recording/RecordingAudioFeed.h"

#include <algorithm>

namespace {

// The clock takes the reports of the first 0.3 s of a stream before it
// dates anything: the server's first ones are stale.
constexpr qint64 kSettleUs = 300000;
// What may wait for its place: 10 s of sound; older sound goes first.
constexpr qint64 kMaxWaitingSeconds = 10;
// Placement step: a pause boundary falls within a millisecond.
constexpr int kStepFrames = 48;

} // namespace

RecordingAudioFeed::RecordingAudioFeed(int sampleRate, qint64 toleranceUs, Write write)
    : m_rate(sampleRate), m_clock(sampleRate, kSettleUs, toleranceUs), m_write(std::move(write))
{
}

void RecordingAudioFeed::add(std::vector<float> samples, qint64 position, std::optional<qint64> measuredUs,
                             qint64 arrivedUs, const RecordingTimeline &timeline, qint64 nowUs)
{
    m_clock.observe(position, measuredUs, arrivedUs);
    Piece piece{std::move(samples), position};
    m_nextPosition = position + piece.frames();
    m_waitingFrames += piece.frames();
    m_waiting.push_back(std::move(piece));
    while (m_waitingFrames > kMaxWaitingSeconds * m_rate && m_waiting.size() > 1) {
        m_waitingFrames -= m_waiting.front().frames();
        m_waiting.pop_front();
    }
    flush(timeline, nowUs);
}

void RecordingAudioFeed::flush(const RecordingTimeline &timeline, qint64 nowUs)
{
    if (!m_clock.settled())
        return;
    while (!m_waiting.empty()) {
        const int before = m_waiting.front().frames();
        const bool done = place(m_waiting.front(), timeline, nowUs);
        m_waitingFrames -= before - m_waiting.front().frames();
        if (!done)
            return;
        m_waiting.pop_front();
    }
}

void RecordingAudioFeed::finish(const RecordingTimeline &timeline)
{
    for (Piece &piece : m_waiting)
        place(piece, timeline, std::nullopt);
    m_waiting.clear();
    m_waitingFrames = 0;
}

void RecordingAudioFeed::endAt(qint64 raw)
{
    m_end = raw;
}

std::optional<qint64> RecordingAudioFeed::reached() const
{
    if (!m_nextPosition || !m_clock.isSet())
        return std::nullopt;
    return m_clock.timeOf(*m_nextPosition);
}

bool RecordingAudioFeed::place(Piece &piece, const RecordingTimeline &timeline, std::optional<qint64> nowUs)
{
    // Runs of samples that keep their place are written in one go, so the
    // writer sees one continuous stream; a pause boundary or the stop ends a run.
    const int frames = piece.frames();
    int runStart = -1;
    qint64 runAt = 0;
    int i = 0;
    auto writeRun = [&](int end) {
        if (runStart >= 0 && end > runStart)
            m_write(piece.samples.data() + size_t(runStart) * 2, end - runStart, runAt);
        runStart = -1;
    };
    for (; i < frames; i += kStepFrames) {
        const qint64 raw = m_clock.timeOf(piece.position + i);
        if (m_end && raw >= *m_end) {
            writeRun(i);
            i = frames;
            break;
        }
        const RecordingTimeline::AudioPlace where = timeline.audio(raw);
        if (nowUs && (where.fate == RecordingTimeline::AudioFate::wait || raw > *nowUs)) {
            writeRun(i);
            piece.samples.erase(piece.samples.begin(), piece.samples.begin() + ptrdiff_t(i) * 2);
            piece.position += i;
            return false;
        }
        if (where.fate == RecordingTimeline::AudioFate::keep) {
            if (runStart < 0) {
                runStart = i;
                runAt = where.at;
            }
        } else {
            writeRun(i);
        }
    }
    writeRun(std::min(i, frames));
    piece.samples.clear();
    return true;
}
