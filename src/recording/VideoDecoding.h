#pragma once
// Reading the video track of a file with libavformat/libavcodec: the GIF
// transcoder's input and the recordings' thumbnails.
#include "recording/FfmpegSupport.h"

#include <QImage>
#include <QString>

#include <memory>
#include <optional>

class VideoDecoder {
public:
    enum class OpenError { unreadable, noVideoTrack };

    // Opens the file and its first video track, decoding on `threads` threads
    // (0: one per core; each thread holds frames of its own).
    static std::unique_ptr<VideoDecoder> open(const QString &path, OpenError *error, QString *detail = nullptr,
                                              int threads = 0);
    ~VideoDecoder();

    int width() const;
    int height() const;

    // The next decoded frame (owned by the decoder until the next call), or
    // null at the end of the track or on a read error (see failed()).
    AVFrame *next();
    bool failed() const { return !m_error.isEmpty(); }
    QString errorText() const { return m_error; }
    // Presentation time of a frame in seconds from the start of the track.
    double seconds(const AVFrame *frame) const;
    // When the track ends, in seconds from its start: the file's own figure,
    // else the end of the last frame decoded so far (each frame lasting until
    // the next, the last one as long as its packet says).
    double duration() const;

private:
    VideoDecoder() = default;
    ffmpeg::InputPtr m_input;
    ffmpeg::CodecPtr m_codec;
    ffmpeg::PacketPtr m_packet;
    ffmpeg::FramePtr m_frame;
    int m_stream = -1;
    double m_lastEnd = 0; // the end of the latest frame decoded
    bool m_draining = false;
    bool m_done = false;
    QString m_error;
};

// The first frame of a video file as an RGB32 image; null when none decodes.
// Its pixels are the buffer that swscale wrote, shared with the image.
QImage decodeFirstVideoFrame(const QString &path);
