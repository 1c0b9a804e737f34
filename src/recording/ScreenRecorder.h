#pragma once
// Records one rectangle of one display into an MP4 file: H.264 video grabbed
// from the X server, and optionally AAC tracks of the system's sound and the
// microphone. Created with a Configuration, started once, paused and resumed
// any number of times, then stopped (the file is finished and gets its name)
// or cancelled (nothing is kept).
//
// Threads: a tick thread sends grabs on absolute CLOCK_MONOTONIC ticks
// without waiting for them (none while the X server reports nothing drawn in
// the region); a frame thread takes the answers in order, skips idle frames
// and converts the rest on the thread pool (RecorderGrabLoop.cpp);
// PulseAudio's threads deliver sound, dated by each stream's own sample
// count (AudioClock); frames and sound feed one writer's thread through a
// bounded queue (a full queue drops, never blocks). The writer's thread owns
// the time line, the encoders and the file (RecorderWriterLoop.cpp).
#include "core/Expected.h"

#include <QObject>
#include <QRectF>
#include <QSet>
#include <QString>
#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>
#include <optional>

class EarlySystemSound;

// Every failure of a recording, at its start or its end.
struct RecorderError {
    QString text;
    static RecorderError setupFailed(const QString &text) { return RecorderError{text}; }
    // "录制启动失败：<text>"
    QString userMessage() const;
};

class ScreenRecorder : public QObject {
    Q_OBJECT
public:
    using RecorderError = ::RecorderError;

    struct Configuration {
        QRectF rect;                       // points, relative to the display's top-left
        std::optional<quint32> displayID;  // none: the first display
        QString outputURL;                 // the wanted path; a taken name gets " 2", " 3", ...
        int fps = 30;
        double outputScale = 1.0;          // output pixels per point
        bool systemAudio = false;
        bool microphone = false;
        bool showsCursor = true;
        int bitrateFactor = 5;             // bits per second per output pixel
        // X11 cannot leave windows out of a root grab: kept for the callers, unused.
        QSet<QString> excludedWindowTitles;
        // Create the file readable by its owner only (a temporary recording).
        bool privateFile = false;
        // The system's sound connected during the countdown, taken over in
        // place of a connection of its own (with `systemAudio`).
        std::shared_ptr<EarlySystemSound> earlySystemSound;
    };

    // Counters for the benchmark and the log.
    struct Statistics {
        qint64 grabs = 0;        // screen grabs made
        qint64 idle = 0;         // ticks showing the previous picture (nothing drawn, or equal bytes), not sent
        qint64 queueDrops = 0;   // frames dropped because the recorder was behind
        qint64 missedTicks = 0;  // ticks skipped: the machine ran late, or every grab buffer was in use
        qint64 framesWritten = 0;
        // Time spent per stage, summed over the recording (µs of wall time on
        // the stage's own thread).
        qint64 grabUs = 0;     // from the tick to the X server's answer
        qint64 compareUs = 0;  // idle check against the previous grab
        qint64 convertUs = 0;  // cursor and BGRA to YUV 4:2:0
        qint64 encodeUs = 0;   // the encoder and the muxer
    };

    explicit ScreenRecorder(Configuration configuration, QObject *parent = nullptr);
    // A recorder still running is cancelled; one whose stop passed its
    // deadline is left to finish on its own thread.
    ~ScreenRecorder() override;

    const Configuration &configuration() const;

    // Opens the audio sources and the file and starts capturing once every
    // source delivers sound (2.5 s at most), so the file has sound from its
    // first frame. Nothing is left behind when it fails.
    QCoro::Task<Expected<void, RecorderError>> start();
    // Return at once; the tick thread takes them at its next tick, with a
    // grab of its own so a still screen keeps its time up to the pause and
    // from the resume. Repeated calls change nothing.
    void pause();
    void resume();
    // Ends capture, holds the last frame until now (or until the pause when
    // paused), waits for the sound up to now (2.5 s at most, and not for a
    // source that has delivered nothing for 0.4 s), finishes the file and
    // gives it its name: the final path. With a deadline, gives up waiting
    // after it ("finishWriting -110"); the file is then still playable under
    // its ".part" name.
    QCoro::Task<Expected<QString, RecorderError>> stop(
        std::chrono::milliseconds deadline = std::chrono::milliseconds(-1));
    // Ends capture and removes the file being written.
    void cancel();

    bool isRunning() const;
    Statistics statistics() const;

    struct Engine;

signals:
    // The recorder thread has a result (internal: stop() waits for it).
    void finishedWriting();

private:
    std::shared_ptr<Engine> d;
};
