#pragma once
// Grabbed BGRA pixels to the encoder's YUV 4:2:0 frames: a crop when the
// output has the grab's size, else a bilinear scale, both on several threads.
// Frames come from a pool, so a steady recording allocates nothing per frame.
#include "recording/FfmpegFrames.h"

#include <QSize>

#include <optional>

class VideoFrameConverter {
public:
    VideoFrameConverter(QSize source, QSize output, int threads);
    ~VideoFrameConverter();
    VideoFrameConverter(const VideoFrameConverter &) = delete;
    VideoFrameConverter &operator=(const VideoFrameConverter &) = delete;

    bool isValid() const { return m_sws != nullptr && m_pool != nullptr; }
    QSize source() const { return m_source; }
    QSize output() const { return m_output; }

    // `bgra` holds source().width() × source().height() pixels, `stride`
    // bytes per row. Null when conversion failed.
    ffmpeg::FramePtr convert(const uchar *bgra, int stride);

    // Whether two grabs of `height` rows of `rowBytes` bytes (`stride` apart)
    // hold the same bytes. A few sampled rows first, which tell most changed
    // frames apart at once; then every row, in bands on the thread pool (a 4K
    // grab is 33 MB).
    static bool samePixels(const uchar *a, const uchar *b, size_t rowBytes, size_t stride, int height, int threads);

private:
    QSize m_source;
    QSize m_output;
    SwsContext *m_sws = nullptr;
    AVBufferPool *m_pool = nullptr;
    std::optional<ffmpeg::VideoBufferLayout> m_layout;
    int m_threads = 1;
};
