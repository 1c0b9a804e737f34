#pragma once
// Turns a finished MP4 recording into an endlessly looping GIF: frames are
// taken at most one per 1/fps slot, each shown until the next taken frame's
// time in the video (the last until the video's end), so the GIF lasts as
// long as the recording; scaled to at most maxWidth, and quantised with one
// palette made from all taken frames (two passes over the video, so no frame
// is kept in memory).
#include "core/Expected.h"

#include <QCoro/QCoroTask>
#include <QSize>
#include <QString>

#include <atomic>
#include <memory>

// Errors of the domain "GifTranscoder".
struct GifError {
    int code = 0; // 1 no video track, 2 cannot create, 3 reading failed, 4 writing failed, 5 cancelled
    static GifError make(int code);
    // The localized description ("转码失败：…").
    QString userMessage() const;
};

// Picks the video frames that become GIF frames: a frame is taken once its
// time has reached the next 1/fps slot (0.5 ms early still counts), at most
// one GIF frame per video frame and per slot.
class GifFrameSampler {
public:
    explicit GifFrameSampler(int fps);
    bool take(double seconds);

private:
    double m_step;
    double m_next = 0;
};

class GifTranscoder {
public:
    // The GIF size: the video's, scaled down (never up) to maxWidth, each side
    // rounded to the nearest pixel (halves away from zero), at least 1.
    static QSize outputSize(QSize video, int maxWidth);

    // Writes the GIF to a hidden ".part" beside `to` and renames it to `to`,
    // or to "<name> 2.gif", ... when that is taken (nothing is replaced). The
    // final path. On failure nothing is left behind. Runs on a worker thread;
    // `cancel`, when set, ends it early with code 5.
    static QCoro::Task<Expected<QString, GifError>> transcode(QString input, QString to, int fps, int maxWidth,
                                                              std::shared_ptr<std::atomic<bool>> cancel = {});
    // The same on the calling thread.
    static Expected<QString, GifError> transcodeNow(const QString &input, const QString &to, int fps, int maxWidth,
                                                    const std::atomic<bool> *cancel = nullptr);
};
