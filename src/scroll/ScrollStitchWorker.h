#pragma once
// Keeps the stitching of a scrolling capture off the GUI thread. The worker
// lives on a thread of its own and is the context the region stream delivers
// its frames to: the stream's limit of waiting frames is the only queue.
// Everything the stitcher does (creation, ingestion, composition) happens on
// that thread, so the stitcher needs no lock.
#include "scroll/ScrollStitcher.h"

#include <QImage>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>

class QThread;

class ScrollStitchWorker : public QObject {
    Q_OBJECT
public:
    // What the heads-up display needs after each frame; a value copy (the
    // preview image is never written again once handed out).
    struct Snapshot {
        int totalHeight = 0;
        bool isFull = false;
        int failureStreak = 0;
        QImage preview;
    };

    struct Release {
        void operator()(ScrollStitchWorker *worker) const;
    };
    using Pointer = std::unique_ptr<ScrollStitchWorker, Release>;

    // A worker with its thread started. With `echoToStderr` every frame's
    // decision is also written to stderr (the scroll-capture self-test reads it).
    static Pointer create(bool echoToStderr = qEnvironmentVariableIsSet("QUORVEL_SCROLL_TEST"));

    // On the worker's thread (the stream calls it there).
    void ingest(const QImage &frame);
    // Queued behind the frames already waiting, so the image includes them;
    // `completion` runs on the worker's thread with the image (none without
    // frames) and whether it ends joined to the last frame without a hole
    // (ScrollStitcher::isJoined).
    void compose(std::function<void(std::optional<QImage>, bool joined)> completion);

    // Called on the worker's thread after each frame once a stitcher exists;
    // set it before the stream starts.
    std::function<void(const Snapshot &)> onUpdate;

    bool echoesToStderr() const { return m_echo; }

private:
    explicit ScrollStitchWorker(bool echoToStderr);

    QThread *m_thread = nullptr;
    std::unique_ptr<ScrollStitcher> m_stitcher;
    bool m_echo = false;
};
