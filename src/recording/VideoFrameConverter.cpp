#include "recording/VideoFrameConverter.h"

#include "recording/BgraToYuv.h"
#include "recording/FfmpegFrames.h"

#include <QtConcurrent>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
}

VideoFrameConverter::VideoFrameConverter(QSize source, QSize output, int threads)
    : m_source(source), m_output(output), m_threads(threads)
{
    if (source.isEmpty() || output.isEmpty())
        return;
    m_sws = sws_alloc_context();
    if (!m_sws)
        return;
    av_opt_set_int(m_sws, "srcw", source.width(), 0);
    av_opt_set_int(m_sws, "srch", source.height(), 0);
    av_opt_set_pixel_fmt(m_sws, "src_format", AV_PIX_FMT_BGRA, 0);
    av_opt_set_int(m_sws, "dstw", output.width(), 0);
    av_opt_set_int(m_sws, "dsth", output.height(), 0);
    av_opt_set_pixel_fmt(m_sws, "dst_format", AV_PIX_FMT_YUV420P, 0);
    av_opt_set_int(m_sws, "sws_flags", SWS_BILINEAR, 0);
    av_opt_set_int(m_sws, "threads", threads, 0);
    if (sws_init_context(m_sws, nullptr, nullptr) < 0) {
        sws_freeContext(m_sws);
        m_sws = nullptr;
        return;
    }
    // The pool's buffers have the padded layout that swscale may write into
    // in full.
    m_layout = ffmpeg::videoBufferLayout(AV_PIX_FMT_YUV420P, output);
    if (m_layout)
        m_pool = av_buffer_pool_init(m_layout->bytes, nullptr);
}

bool VideoFrameConverter::samePixels(const uchar *a, const uchar *b, size_t rowBytes, size_t stride, int height,
                                     int threads)
{
    auto rowsEqual = [&](int from, int to, int step) {
        for (int row = from; row < to; row += step) {
            if (std::memcmp(a + size_t(row) * stride, b + size_t(row) * stride, rowBytes) != 0)
                return false;
        }
        return true;
    };
    // Every 16th row: a line of changed text or a moved window shows up here.
    if (!rowsEqual(7 % std::max(1, height), height, 16))
        return false;
    const int bands = std::max(1, threads);
    const int rowsPerBand = (height + bands - 1) / bands;
    std::vector<int> starts;
    for (int row = 0; row < height; row += rowsPerBand)
        starts.push_back(row);
    std::atomic<bool> differs{false};
    QtConcurrent::blockingMap(starts, [&](int start) {
        const int end = std::min(height, start + rowsPerBand);
        // A band stops as soon as any band found a difference.
        for (int row = start; row < end && !differs.load(std::memory_order_relaxed); row += 8) {
            if (!rowsEqual(row, std::min(end, row + 8), 1))
                differs = true;
        }
    });
    return !differs;
}

VideoFrameConverter::~VideoFrameConverter()
{
    sws_freeContext(m_sws);
    // Frames still out keep their buffers; the pool goes with the last one.
    av_buffer_pool_uninit(&m_pool);
}

ffmpeg::FramePtr VideoFrameConverter::convert(const uchar *bgra, int stride)
{
    if (!isValid())
        return {};
    ffmpeg::FramePtr dst = ffmpeg::makeFrame();
    AVBufferRef *buffer = av_buffer_pool_get(m_pool);
    if (!dst || !buffer) {
        av_buffer_unref(&buffer);
        return {};
    }
    ffmpeg::attachVideoBuffer(dst.get(), buffer, *m_layout, AV_PIX_FMT_YUV420P, m_output);

    if (m_source == m_output) {
        // A crop: our own converter, in bands on the thread pool.
        const YuvPlanes planes{dst->data[0], dst->data[1], dst->data[2], dst->linesize[0], dst->linesize[1],
                               dst->linesize[2]};
        const int bands = std::max(1, m_threads);
        const int rowsPerBand = ((m_source.height() + bands - 1) / bands + 1) & ~1;
        std::vector<int> starts;
        for (int row = 0; row < m_source.height(); row += rowsPerBand)
            starts.push_back(row);
        const int w = m_source.width(), h = m_source.height();
        QtConcurrent::blockingMap(starts, [&](int row) {
            convertBgraToYuv420(bgra, stride, w, h, planes, row, row + rowsPerBand);
        });
        return dst;
    }

    ffmpeg::FramePtr src = ffmpeg::makeFrame();
    src->format = AV_PIX_FMT_BGRA;
    src->width = m_source.width();
    src->height = m_source.height();
    src->data[0] = const_cast<uchar *>(bgra);
    src->linesize[0] = stride;
    // Without a buffer reference swscale would copy the whole source first.
    src->buf[0] = av_buffer_create(const_cast<uchar *>(bgra), size_t(stride) * size_t(m_source.height()),
                                   [](void *, uint8_t *) {}, nullptr, AV_BUFFER_FLAG_READONLY);
    // The frame interface is the one that spreads the work over the slice threads.
    if (sws_scale_frame(m_sws, dst.get(), src.get()) < 0)
        return {};
    return dst;
}
