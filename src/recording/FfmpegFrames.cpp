#include "recording/FfmpegFrames.h"

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

#include <limits>

namespace ffmpeg {

namespace {

// The widest vector store of any CPU FFmpeg has code for (AVX-512), and the
// row rounding that av_frame_get_buffer uses.
constexpr int rowAlign = 64;
constexpr int heightAlign = 32;
constexpr size_t planePadding = 64; // at least AV_INPUT_BUFFER_PADDING_SIZE

constexpr qint64 alignUp(qint64 value, qint64 to)
{
    return (value + to - 1) / to * to;
}

} // namespace

std::optional<VideoBufferLayout> videoBufferLayout(AVPixelFormat format, QSize size)
{
    if (size.isEmpty() || !av_pix_fmt_desc_get(format) || av_image_check_size(unsigned(size.width()),
                                                                               unsigned(size.height()), 0, nullptr) < 0)
        return std::nullopt;
    VideoBufferLayout layout;
    if (av_image_fill_linesizes(layout.linesize.data(), format, int(alignUp(size.width(), rowAlign))) < 0)
        return std::nullopt;
    for (int &l : layout.linesize)
        l = int(alignUp(l, rowAlign));
    std::array<size_t, 4> sizes{};
    std::array<ptrdiff_t, 4> linesizes{};
    for (int i = 0; i < 4; ++i)
        linesizes[size_t(i)] = layout.linesize[size_t(i)];
    const int paddedHeight = int(alignUp(size.height(), heightAlign));
    if (av_image_fill_plane_sizes(sizes.data(), format, paddedHeight, linesizes.data()) < 0)
        return std::nullopt;
    size_t at = 0;
    for (int i = 0; i < 4 && sizes[size_t(i)] > 0; ++i) {
        layout.offset[size_t(i)] = at;
        at = size_t(alignUp(qint64(at + sizes[size_t(i)] + planePadding), rowAlign));
        layout.planes = i + 1;
    }
    layout.bytes = at + planePadding;
    if (layout.bytes > size_t(std::numeric_limits<int>::max()))
        return std::nullopt;
    return layout;
}

void attachVideoBuffer(AVFrame *frame, AVBufferRef *buffer, const VideoBufferLayout &layout, AVPixelFormat format,
                       QSize size)
{
    frame->buf[0] = buffer;
    frame->format = format;
    frame->width = size.width();
    frame->height = size.height();
    for (int i = 0; i < 4; ++i) {
        frame->data[i] = i < layout.planes ? buffer->data + layout.offset[size_t(i)] : nullptr;
        frame->linesize[i] = i < layout.planes ? layout.linesize[size_t(i)] : 0;
    }
}

FramePtr allocVideoFrame(AVPixelFormat format, QSize size)
{
    const std::optional<VideoBufferLayout> layout = videoBufferLayout(format, size);
    if (!layout)
        return {};
    FramePtr frame = makeFrame();
    if (!frame)
        return {};
    // av_buffer_alloc aligns the start for the widest vector loads.
    AVBufferRef *buffer = av_buffer_alloc(layout->bytes);
    if (!buffer)
        return {};
    attachVideoBuffer(frame.get(), buffer, *layout, format, size);
    return frame;
}

QImage scaleToImage(SwsContext *sws, const AVFrame *src, QSize size)
{
    FramePtr out = allocVideoFrame(AV_PIX_FMT_BGRA, size);
    if (!out || !sws)
        return {};
    if (sws_scale(sws, src->data, src->linesize, 0, src->height, out->data, out->linesize) != size.height())
        return {};
    // The image takes the frame along and frees it with its last copy.
    AVFrame *keep = out.release();
    return QImage(
        keep->data[0], size.width(), size.height(), keep->linesize[0], QImage::Format_RGB32,
        [](void *frame) {
            auto *f = static_cast<AVFrame *>(frame);
            av_frame_free(&f);
        },
        keep);
}

} // namespace ffmpeg
