#pragma once
// The time line of one recording, as plain arithmetic on capture time stamps
// (microseconds of CLOCK_MONOTONIC). It decides which samples reach the file
// and at which file time, cuts pauses out, and says how long the last frame
// is held at stop. The recorder thread owns one; nothing here is thread-safe.
#include <QRectF>
#include <QSize>
#include <QtGlobal>

#include <optional>
#include <vector>

class RecordingTimeline {
public:
    explicit RecordingTimeline(int fps);

    // A video frame captured at `raw`: its file time (µs from the first
    // frame), or nothing when it is dropped (paused).
    std::optional<qint64> video(qint64 raw);
    // Where audio captured at `raw` goes. Audio reaches the recorder later
    // than the frames of its time, so it is placed by its capture time, not
    // by when it arrives: `wait` until the first frame (or the first frame
    // after a resume) has fixed where it goes; `drop` for what was captured
    // before the first frame or inside a cut pause.
    enum class AudioFate { keep, drop, wait };
    struct AudioPlace {
        AudioFate fate = AudioFate::drop;
        qint64 at = 0; // file time, for `keep`
    };
    AudioPlace audio(qint64 raw) const;

    // A second pause while paused changes nothing, as does resume while running.
    void pause();
    void resume();

    bool isPaused() const { return m_paused; }
    bool started() const { return m_started; }
    // File time of the last frame written.
    qint64 lastVideoTime() const { return m_lastVideo; }

    // The file time at which the last frame is written once more so the file
    // lasts until `now` (the stop): now minus the time cut so far, or, when
    // stopped during a pause (or before any frame followed it), the end of
    // the last frame before the pause. Nothing when no later time results.
    std::optional<qint64> extensionAt(qint64 now) const;

    qint64 frameInterval() const { return m_interval; }

private:
    qint64 m_interval;
    bool m_started = false;
    bool m_paused = false;
    qint64 m_origin = 0;   // raw time of the first frame
    qint64 m_offset = 0;   // total time cut out so far
    std::optional<qint64> m_pauseBegan; // raw time of the last frame before the pause
    qint64 m_lastRaw = 0;
    qint64 m_lastVideo = 0;
    // Raw times cut out by closed pauses: [from, to) is gone, and later
    // times move back by `offset` in all.
    struct Cut {
        qint64 from = 0, to = 0, offset = 0;
    };
    std::vector<Cut> m_cuts;
};

// The video size in pixels: the rectangle (points) times the output scale,
// each side truncated, then rounded down to even (YUV 4:2:0 needs it).
QSize recordingPixelSize(const QRectF &rect, double outputScale);
// Average video bit rate: max(2,000,000, width × height × factor), in 64 bits.
qint64 recordingBitRate(QSize size, int bitrateFactor);
