#include "recording/VideoDecoding.h"

#include "recording/FfmpegFrames.h"

#include <QFile>

#include <algorithm>

extern "C" {
#include <libavutil/imgutils.h>
}

std::unique_ptr<VideoDecoder> VideoDecoder::open(const QString &path, OpenError *error, QString *detail, int threads)
{
    ffmpeg::quietLogs();
    auto fail = [&](OpenError kind, const QString &why) {
        if (error)
            *error = kind;
        if (detail)
            *detail = why;
        return std::unique_ptr<VideoDecoder>();
    };
    std::unique_ptr<VideoDecoder> d(new VideoDecoder);
    AVFormatContext *input = nullptr;
    int err = avformat_open_input(&input, QFile::encodeName(path).constData(), nullptr, nullptr);
    if (err < 0)
        return fail(OpenError::unreadable, ffmpeg::describe("avformat_open_input", err));
    d->m_input.reset(input);
    err = avformat_find_stream_info(input, nullptr);
    if (err < 0)
        return fail(OpenError::unreadable, ffmpeg::describe("avformat_find_stream_info", err));
    const AVCodec *codec = nullptr;
    d->m_stream = av_find_best_stream(input, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (d->m_stream == AVERROR_STREAM_NOT_FOUND)
        return fail(OpenError::noVideoTrack, QStringLiteral("no video track"));
    if (d->m_stream < 0 || !codec)
        return fail(OpenError::unreadable, ffmpeg::describe("av_find_best_stream", d->m_stream));
    for (unsigned i = 0; i < input->nb_streams; ++i)
        input->streams[i]->discard = int(i) == d->m_stream ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    d->m_codec.reset(avcodec_alloc_context3(codec));
    avcodec_parameters_to_context(d->m_codec.get(), input->streams[d->m_stream]->codecpar);
    d->m_codec->thread_count = std::max(0, threads); // 0: one per core (the API's default is one thread)
    err = avcodec_open2(d->m_codec.get(), codec, nullptr);
    if (err < 0)
        return fail(OpenError::unreadable, ffmpeg::describe("avcodec_open2", err));
    d->m_packet = ffmpeg::makePacket();
    d->m_frame = ffmpeg::makeFrame();
    return d;
}

VideoDecoder::~VideoDecoder() = default;

int VideoDecoder::width() const
{
    return m_codec->width;
}

int VideoDecoder::height() const
{
    return m_codec->height;
}

AVFrame *VideoDecoder::next()
{
    while (!m_done) {
        int err = avcodec_receive_frame(m_codec.get(), m_frame.get());
        if (err == 0) {
            const AVStream *stream = m_input->streams[m_stream];
            const qint64 length = m_frame->pkt_duration > 0 ? m_frame->pkt_duration : 0;
            m_lastEnd = std::max(m_lastEnd, seconds(m_frame.get()) + double(length) * av_q2d(stream->time_base));
            return m_frame.get();
        }
        if (err == AVERROR_EOF) {
            m_done = true;
            break;
        }
        if (err != AVERROR(EAGAIN)) {
            m_error = ffmpeg::describe("avcodec_receive_frame", err);
            m_done = true;
            break;
        }
        if (m_draining) {
            m_done = true;
            break;
        }
        err = av_read_frame(m_input.get(), m_packet.get());
        if (err == AVERROR_EOF) {
            m_draining = true;
            avcodec_send_packet(m_codec.get(), nullptr);
            continue;
        }
        if (err < 0) {
            m_error = ffmpeg::describe("av_read_frame", err);
            m_done = true;
            break;
        }
        if (m_packet->stream_index == m_stream) {
            err = avcodec_send_packet(m_codec.get(), m_packet.get());
            // A damaged packet is skipped like players skip it.
            if (err < 0 && err != AVERROR_INVALIDDATA && err != AVERROR(EAGAIN)) {
                m_error = ffmpeg::describe("avcodec_send_packet", err);
                m_done = true;
            }
        }
        av_packet_unref(m_packet.get());
    }
    return nullptr;
}

double VideoDecoder::seconds(const AVFrame *frame) const
{
    const AVStream *stream = m_input->streams[m_stream];
    qint64 ts = frame->best_effort_timestamp;
    if (ts == AV_NOPTS_VALUE)
        ts = frame->pts;
    if (ts == AV_NOPTS_VALUE)
        return 0;
    if (stream->start_time != AV_NOPTS_VALUE)
        ts -= stream->start_time;
    return double(ts) * av_q2d(stream->time_base);
}

double VideoDecoder::duration() const
{
    const AVStream *stream = m_input->streams[m_stream];
    if (stream->duration > 0 && stream->duration != AV_NOPTS_VALUE)
        return std::max(m_lastEnd, double(stream->duration) * av_q2d(stream->time_base));
    if (m_input->duration > 0 && m_input->duration != AV_NOPTS_VALUE)
        return std::max(m_lastEnd, double(m_input->duration) / AV_TIME_BASE);
    return m_lastEnd;
}

QImage decodeFirstVideoFrame(const QString &path)
{
    VideoDecoder::OpenError error;
    std::unique_ptr<VideoDecoder> decoder = VideoDecoder::open(path, &error);
    if (!decoder)
        return {};
    const AVFrame *frame = decoder->next();
    if (!frame || frame->width <= 0 || frame->height <= 0)
        return {};
    ffmpeg::SwsPtr sws(sws_getContext(frame->width, frame->height, AVPixelFormat(frame->format), frame->width,
                                      frame->height, AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr));
    if (!sws)
        return {};
    return ffmpeg::scaleToImage(sws.get(), frame, QSize(frame->width, frame->height));
}
