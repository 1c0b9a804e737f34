#include "recording/Mp4Writer.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cstring>

namespace {

constexpr AVRational microseconds{1, 1000000};

} // namespace

struct Mp4Writer::AudioTrack {
    ffmpeg::CodecPtr codec;
    AVStream *stream = nullptr;
    std::vector<float> left, right; // not yet encoded
    qint64 samplesQueued = 0;       // samples placed on the track so far (encoded or waiting)
    qint64 samplesEncoded = 0;
    int sinceTurn = 0;              // samples since the last steering step
    bool begun = false;             // the first samples are placed exactly
};

std::unique_ptr<Mp4Writer> Mp4Writer::open(int fd, const Mp4WriterSettings &settings, QString *error)
{
    ffmpeg::quietLogs();
    std::unique_ptr<Mp4Writer> w(new Mp4Writer);
    w->m_fd = fd;
    auto bail = [&](const char *step, int err) {
        if (error)
            *error = ffmpeg::describe(step, err);
        return std::unique_ptr<Mp4Writer>();
    };
    int err = avformat_alloc_output_context2(&w->m_format, nullptr, "mp4", nullptr);
    if (err < 0 || !w->m_format)
        return bail("avformat_alloc_output_context2", err);

    const AVCodec *x264 = avcodec_find_encoder_by_name("libx264");
    if (!x264)
        return bail("libx264", AVERROR_ENCODER_NOT_FOUND);
    w->m_video.reset(avcodec_alloc_context3(x264));
    AVCodecContext *v = w->m_video.get();
    v->width = settings.size.width();
    v->height = settings.size.height();
    v->pix_fmt = AV_PIX_FMT_YUV420P;
    v->time_base = microseconds;
    v->framerate = AVRational{settings.fps, 1};
    v->bit_rate = settings.bitRate;
    v->thread_count = settings.threads;
    if (w->m_format->oformat->flags & AVFMT_GLOBALHEADER)
        v->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    av_opt_set(v->priv_data, "preset", settings.preset, 0);
    err = avcodec_open2(v, x264, nullptr);
    if (err < 0)
        return bail("avcodec_open2(libx264)", err);
    w->m_videoStream = avformat_new_stream(w->m_format, nullptr);
    avcodec_parameters_from_context(w->m_videoStream->codecpar, v);
    w->m_videoStream->time_base = AVRational{1, 90000};
    w->m_videoStream->avg_frame_rate = v->framerate;

    const AVCodec *aac = avcodec_find_encoder(AV_CODEC_ID_AAC);
    w->m_audioTolerance = std::max<qint64>(1, av_rescale(settings.audioToleranceUs, sampleRate, 1000000));
    for (const QString &title : settings.audioTracks) {
        if (!aac)
            return bail("aac", AVERROR_ENCODER_NOT_FOUND);
        auto track = std::make_unique<AudioTrack>();
        track->codec.reset(avcodec_alloc_context3(aac));
        AVCodecContext *a = track->codec.get();
        a->sample_fmt = AV_SAMPLE_FMT_FLTP;
        a->sample_rate = sampleRate;
        av_channel_layout_default(&a->ch_layout, channels);
        a->bit_rate = 128000;
        a->profile = FF_PROFILE_AAC_LOW;
        a->time_base = AVRational{1, sampleRate};
        if (w->m_format->oformat->flags & AVFMT_GLOBALHEADER)
            a->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        err = avcodec_open2(a, aac, nullptr);
        if (err < 0)
            return bail("avcodec_open2(aac)", err);
        track->stream = avformat_new_stream(w->m_format, nullptr);
        avcodec_parameters_from_context(track->stream->codecpar, a);
        track->stream->time_base = a->time_base;
        // Enabled, and each in a group of its own: players that honour track
        // flags play the system's sound and the voice together.
        track->stream->disposition = AV_DISPOSITION_DEFAULT;
        // MP4 keeps a track's name in its handler box ("handler_name" to
        // FFmpeg; players show it); the title tag is for muxers that write one.
        av_dict_set(&track->stream->metadata, "title", title.toUtf8().constData(), 0);
        av_dict_set(&track->stream->metadata, "handler_name", title.toUtf8().constData(), 0);
        w->m_audio.push_back(std::move(track));
    }

    w->m_io = ffmpeg::openFdOutput(&w->m_fd, true);
    if (!w->m_io)
        return bail("avio_alloc_context", AVERROR(ENOMEM));
    w->m_format->pb = w->m_io;
    w->m_format->flags |= AVFMT_FLAG_CUSTOM_IO;

    AVDictionary *options = nullptr;
    // An empty moov first and a fragment about every second: whatever reached
    // the disk before a crash plays.
    av_dict_set(&options, "movflags", "frag_keyframe+empty_moov+default_base_moof", 0);
    av_dict_set(&options, "frag_duration", "1000000", 0);
    err = avformat_write_header(w->m_format, &options);
    av_dict_free(&options);
    if (err < 0)
        return bail("avformat_write_header", err);
    w->m_headerWritten = true;
    avio_flush(w->m_io);
    w->m_packet = ffmpeg::makePacket();
    w->m_heldVideo = ffmpeg::makePacket();
    return w;
}

Mp4Writer::~Mp4Writer()
{
    if (m_format) {
        m_format->pb = nullptr;
        avformat_free_context(m_format);
    }
    ffmpeg::closeFdOutput(m_io);
}

bool Mp4Writer::fail(const char *step, int err)
{
    if (m_error.isEmpty()) {
        m_error = ffmpeg::describe(step, err);
        m_errorCode = err;
    }
    return false;
}

bool Mp4Writer::drain(AVCodecContext *codec, AVStream *stream)
{
    for (;;) {
        int err = avcodec_receive_packet(codec, m_packet.get());
        if (err == AVERROR(EAGAIN) || err == AVERROR_EOF)
            return true;
        if (err < 0)
            return fail("avcodec_receive_packet", err);
        av_packet_rescale_ts(m_packet.get(), codec->time_base, stream->time_base);
        m_packet->stream_index = stream->index;
        if (stream == m_videoStream) {
            // A frame lasts until the next one, which may come seconds later
            // (a still screen writes none). The muxer must know that before
            // a fragment ends: a fragment cut by the sound would otherwise
            // guess, and every later frame of the file would move earlier.
            const bool ok = writeHeldVideo(m_packet->dts);
            av_packet_move_ref(m_heldVideo.get(), m_packet.get());
            m_holdingVideo = true;
            if (!ok)
                return false;
            continue;
        }
        // Not interleaved on purpose: the muxer keeps each track's samples
        // until the fragment is cut, and interleaving would hold video back
        // while an audio source is still starting.
        err = av_write_frame(m_format, m_packet.get());
        av_packet_unref(m_packet.get());
        if (err < 0)
            return fail("av_write_frame", err);
    }
}

bool Mp4Writer::writeHeldVideo(int64_t nextDts)
{
    if (!m_holdingVideo)
        return true;
    m_holdingVideo = false;
    m_heldVideo->duration = std::max<int64_t>(1, nextDts - m_heldVideo->dts);
    const int err = av_write_frame(m_format, m_heldVideo.get());
    av_packet_unref(m_heldVideo.get());
    return err >= 0 || fail("av_write_frame", err);
}

bool Mp4Writer::writeVideo(AVFrame *frame, qint64 timeUs)
{
    if (!m_error.isEmpty())
        return false;
    frame->pts = timeUs;
    int err = avcodec_send_frame(m_video.get(), frame);
    if (err < 0)
        return fail("avcodec_send_frame", err);
    ++m_videoFrames;
    if (!drain(m_video.get(), m_videoStream))
        return false;
    // Hand finished fragments to the kernel now, not when the buffer fills.
    avio_flush(m_io);
    return m_io->error >= 0 || fail("write", m_io->error);
}

bool Mp4Writer::encodeAudio(AudioTrack &track, bool flushPartial)
{
    AVCodecContext *a = track.codec.get();
    const int frameSize = a->frame_size > 0 ? a->frame_size : 1024;
    while (track.left.size() >= size_t(frameSize) || (flushPartial && !track.left.empty())) {
        const int n = int(std::min<size_t>(frameSize, track.left.size()));
        ffmpeg::FramePtr frame = ffmpeg::makeFrame();
        frame->nb_samples = n;
        frame->format = AV_SAMPLE_FMT_FLTP;
        frame->sample_rate = sampleRate;
        av_channel_layout_copy(&frame->ch_layout, &a->ch_layout);
        int err = av_frame_get_buffer(frame.get(), 0);
        if (err < 0)
            return fail("av_frame_get_buffer", err);
        std::memcpy(frame->data[0], track.left.data(), sizeof(float) * size_t(n));
        std::memcpy(frame->data[1], track.right.data(), sizeof(float) * size_t(n));
        track.left.erase(track.left.begin(), track.left.begin() + n);
        track.right.erase(track.right.begin(), track.right.begin() + n);
        frame->pts = track.samplesEncoded;
        track.samplesEncoded += n;
        err = avcodec_send_frame(a, frame.get());
        if (err < 0)
            return fail("avcodec_send_frame(aac)", err);
        if (!drain(a, track.stream))
            return false;
    }
    return true;
}

bool Mp4Writer::writeAudio(int index, const float *samples, int frames, qint64 timeUs)
{
    if (!m_error.isEmpty())
        return false;
    if (index < 0 || index >= int(m_audio.size()) || frames <= 0)
        return true;
    AudioTrack &track = *m_audio[size_t(index)];
    const qint64 at = av_rescale(timeUs, sampleRate, 1000000);
    qint64 delta = at - track.samplesQueued;
    int skip = 0;
    if (delta > m_audioTolerance || (!track.begun && delta > 0)) {
        // Before the first sound, or a real gap (a stalled source): silence
        // keeps the track in step.
        track.left.insert(track.left.end(), size_t(delta), 0.0f);
        track.right.insert(track.right.end(), size_t(delta), 0.0f);
        track.samplesQueued += delta;
        delta = 0;
    } else if (delta < -m_audioTolerance) {
        skip = int(std::min<qint64>(-delta, frames));
        delta = 0;
    }
    track.begun = true;
    // Within the tolerance: no seam. Differences above two milliseconds
    // are worked off one sample per 200, repeating or leaving out one.
    constexpr qint64 steerAbove = sampleRate / 500;
    constexpr int steerEvery = 200;
    qint64 steer = delta > steerAbove ? delta - steerAbove : delta < -steerAbove ? delta + steerAbove : 0;
    for (int i = skip; i < frames; ++i) {
        const bool turn = steer != 0 && ++track.sinceTurn >= steerEvery;
        if (turn)
            track.sinceTurn = 0;
        if (turn && steer < 0) {
            ++steer;
            continue;
        }
        track.left.push_back(samples[2 * i]);
        track.right.push_back(samples[2 * i + 1]);
        ++track.samplesQueued;
        if (turn && steer > 0) {
            --steer;
            track.left.push_back(samples[2 * i]);
            track.right.push_back(samples[2 * i + 1]);
            ++track.samplesQueued;
        }
    }
    return encodeAudio(track, false);
}

bool Mp4Writer::finish(qint64 endUs)
{
    if (m_error.isEmpty()) {
        const qint64 end = av_rescale(endUs, sampleRate, 1000000);
        for (auto &track : m_audio) {
            if (end > track->samplesQueued) {
                const size_t pad = size_t(end - track->samplesQueued);
                track->left.insert(track->left.end(), pad, 0.0f);
                track->right.insert(track->right.end(), pad, 0.0f);
                track->samplesQueued = end;
            }
            if (!encodeAudio(*track, true))
                break;
            const int err = avcodec_send_frame(track->codec.get(), nullptr);
            if (err < 0 && err != AVERROR_EOF)
                fail("avcodec_send_frame(aac)", err);
            else
                drain(track->codec.get(), track->stream);
        }
    }
    if (m_error.isEmpty()) {
        const int err = avcodec_send_frame(m_video.get(), nullptr);
        if (err < 0 && err != AVERROR_EOF)
            fail("avcodec_send_frame", err);
        else if (drain(m_video.get(), m_videoStream))
            writeHeldVideo(av_rescale_q(endUs, microseconds, m_videoStream->time_base));
    }
    if (m_headerWritten) {
        const int err = av_write_trailer(m_format);
        m_headerWritten = false;
        if (err < 0)
            fail("av_write_trailer", err);
        avio_flush(m_io);
        if (m_io->error < 0)
            fail("write", m_io->error);
    }
    return m_error.isEmpty();
}
