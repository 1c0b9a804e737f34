#pragma once
// Buffers that FFmpeg writes into. swscale's SIMD code stores whole vector
// blocks, so it may write past the end of a row and below the last row; a
// buffer that FFmpeg fills must have its rows aligned and padded and its
// height rounded up the way av_frame_get_buffer does it. A QImage (or any
// buffer of exactly width × height) is not such a buffer: every FFmpeg write
// goes into one made here, and an image is taken from it afterwards.
#include "recording/FfmpegSupport.h"

#include <QImage>
#include <QSize>

#include <array>
#include <optional>

namespace ffmpeg {

// Where the planes of one padded video buffer lie.
struct VideoBufferLayout {
    std::array<int, 4> linesize{};
    std::array<size_t, 4> offset{}; // of each plane from the buffer's start
    int planes = 0;
    size_t bytes = 0; // the whole buffer, padding included
};

// The layout of a `format` frame of `size` pixels; nothing for an unknown
// format or an empty or absurd size.
std::optional<VideoBufferLayout> videoBufferLayout(AVPixelFormat format, QSize size);

// Points `frame`'s planes into `buffer` (which it takes over), laid out by
// `layout`; sets the frame's format and size.
void attachVideoBuffer(AVFrame *frame, AVBufferRef *buffer, const VideoBufferLayout &layout, AVPixelFormat format,
                       QSize size);

// A writable frame with a buffer of its own; null when out of memory.
FramePtr allocVideoFrame(AVPixelFormat format, QSize size);

// `src` scaled by `sws` (set up for the source's size and format, to BGRA of
// `size`) into an RGB32 image. The image shares the padded buffer that
// swscale wrote, which lives as long as the image or its last copy. Null on
// failure.
QImage scaleToImage(SwsContext *sws, const AVFrame *src, QSize size);

} // namespace ffmpeg
