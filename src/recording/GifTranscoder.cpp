#include "recording/GifTranscoder.h"

#include "core/Log.h"
#include "recording/RecordingFiles.h"
#include "recording/VideoDecoding.h"

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/opt.h>
}

#include <QCoro/QCoroFuture>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QtConcurrent>

#include <cmath>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace {

int swsThreads()
{
    return int(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
}

// Decoded frames to BGRA of the GIF's size, for the filters, in one step.
class Scaler {
public:
    explicit Scaler(QSize output) : m_output(output) {}
    ffmpeg::FramePtr scale(const AVFrame *in)
    {
        if (!m_sws || in->width != m_inW || in->height != m_inH || in->format != m_inFormat) {
            sws_freeContext(m_sws);
            m_sws = sws_alloc_context();
            av_opt_set_int(m_sws, "srcw", in->width, 0);
            av_opt_set_int(m_sws, "srch", in->height, 0);
            av_opt_set_pixel_fmt(m_sws, "src_format", AVPixelFormat(in->format), 0);
            av_opt_set_int(m_sws, "dstw", m_output.width(), 0);
            av_opt_set_int(m_sws, "dsth", m_output.height(), 0);
            av_opt_set_pixel_fmt(m_sws, "dst_format", AV_PIX_FMT_BGRA, 0);
            av_opt_set_int(m_sws, "sws_flags", SWS_BILINEAR, 0);
            av_opt_set_int(m_sws, "threads", swsThreads(), 0);
            if (sws_init_context(m_sws, nullptr, nullptr) < 0) {
                sws_freeContext(m_sws);
                m_sws = nullptr;
                return {};
            }
            m_inW = in->width;
            m_inH = in->height;
            m_inFormat = in->format;
        }
        ffmpeg::FramePtr out = ffmpeg::makeFrame();
        out->format = AV_PIX_FMT_BGRA;
        out->width = m_output.width();
        out->height = m_output.height();
        if (av_frame_get_buffer(out.get(), 0) < 0 || sws_scale_frame(m_sws, out.get(), in) < 0)
            return {};
        return out;
    }
    ~Scaler() { sws_freeContext(m_sws); }

private:
    QSize m_output;
    SwsContext *m_sws = nullptr;
    int m_inW = 0, m_inH = 0, m_inFormat = -1;
};

AVFilterContext *addSource(AVFilterGraph *graph, const char *name, QSize size, int fps)
{
    const QByteArray args = QStringLiteral("video_size=%1x%2:pix_fmt=%3:time_base=1/%4:pixel_aspect=1/1")
                                .arg(size.width())
                                .arg(size.height())
                                .arg(int(AV_PIX_FMT_BGRA))
                                .arg(fps)
                                .toLatin1();
    AVFilterContext *ctx = nullptr;
    if (avfilter_graph_create_filter(&ctx, avfilter_get_by_name("buffer"), name, args.constData(), nullptr, graph) < 0)
        return nullptr;
    return ctx;
}

AVFilterContext *addFilter(AVFilterGraph *graph, const char *filter, const char *name, const char *args)
{
    AVFilterContext *ctx = nullptr;
    if (avfilter_graph_create_filter(&ctx, avfilter_get_by_name(filter), name, args, nullptr, graph) < 0)
        return nullptr;
    return ctx;
}

// Runs the taken frames of the video through `use` (which owns the frame).
// Decoding and scaling run on a thread of their own, a few frames ahead, so
// they overlap with the filters.
template <typename Use>
std::optional<GifError> forEachTakenFrame(const QString &input, QSize size, int fps, const std::atomic<bool> *cancel,
                                          Use &&use, int *taken)
{
    VideoDecoder::OpenError openError;
    QString detail;
    std::unique_ptr<VideoDecoder> decoder = VideoDecoder::open(input, &openError, &detail);
    if (!decoder) {
        qCWarning(lcCapture, "GIF input %s: %s", qUtf8Printable(input), qUtf8Printable(detail));
        return GifError::make(openError == VideoDecoder::OpenError::noVideoTrack ? 1 : 3);
    }

    constexpr size_t ahead = 4;
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<ffmpeg::FramePtr> ready;
    bool produced = false;  // the producer has finished
    bool abandoned = false; // the consumer stopped early
    std::thread producer([&] {
        GifFrameSampler sampler(fps);
        Scaler scaler(size);
        while (AVFrame *frame = decoder->next()) {
            if (!sampler.take(decoder->seconds(frame)))
                continue;
            ffmpeg::FramePtr scaled = scaler.scale(frame);
            if (!scaled)
                continue;
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return ready.size() < ahead || abandoned; });
            if (abandoned)
                break;
            ready.push_back(std::move(scaled));
            changed.notify_all();
        }
        std::lock_guard lock(mutex);
        produced = true;
        changed.notify_all();
    });

    std::optional<GifError> error;
    *taken = 0;
    for (;;) {
        ffmpeg::FramePtr frame;
        {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return !ready.empty() || produced; });
            if (ready.empty())
                break;
            frame = std::move(ready.front());
            ready.pop_front();
            changed.notify_all();
        }
        if (cancel && cancel->load()) {
            error = GifError::make(5);
            break;
        }
        frame->pts = (*taken)++;
        if ((error = use(std::move(frame))))
            break;
    }
    {
        std::lock_guard lock(mutex);
        abandoned = true;
        changed.notify_all();
    }
    producer.join();
    if (error)
        return error;
    if (decoder->failed()) {
        qCWarning(lcCapture, "GIF input %s: %s", qUtf8Printable(input), qUtf8Printable(decoder->errorText()));
        return GifError::make(3);
    }
    return std::nullopt;
}

// The GIF encoder and muxer over an open file.
class GifOutput {
public:
    bool open(int fd, QSize size, int fps)
    {
        m_fd = fd;
        m_fps = fps;
        if (avformat_alloc_output_context2(&m_format, nullptr, "gif", nullptr) < 0 || !m_format)
            return false;
        const AVCodec *codec = avcodec_find_encoder(AV_CODEC_ID_GIF);
        if (!codec)
            return false;
        m_codec.reset(avcodec_alloc_context3(codec));
        m_codec->width = size.width();
        m_codec->height = size.height();
        m_codec->pix_fmt = AV_PIX_FMT_PAL8;
        m_codec->time_base = AVRational{1, 100};
        if (avcodec_open2(m_codec.get(), codec, nullptr) < 0)
            return false;
        m_stream = avformat_new_stream(m_format, nullptr);
        avcodec_parameters_from_context(m_stream->codecpar, m_codec.get());
        m_stream->time_base = AVRational{1, 100};
        m_io = ffmpeg::openFdOutput(&m_fd, false);
        if (!m_io)
            return false;
        m_format->pb = m_io;
        m_format->flags |= AVFMT_FLAG_CUSTOM_IO;
        AVDictionary *options = nullptr;
        av_dict_set(&options, "loop", "0", 0); // forever
        // The last frame is shown for its own slot too, so the delays add up
        // to the clip's length.
        av_dict_set_int(&options, "final_delay", centiseconds(1) - centiseconds(0), 0);
        const int err = avformat_write_header(m_format, &options);
        av_dict_free(&options);
        m_packet = ffmpeg::makePacket();
        m_headerWritten = err >= 0;
        return m_headerWritten;
    }
    ~GifOutput()
    {
        if (m_format) {
            m_format->pb = nullptr;
            avformat_free_context(m_format);
        }
        ffmpeg::closeFdOutput(m_io);
    }
    // Frame i is shown from round(i × 100 / fps) cs: 12 fps gives 8 and 9 cs.
    qint64 centiseconds(qint64 index) const { return (index * 100 * 2 + m_fps) / (2 * m_fps); }
    bool write(AVFrame *frame)
    {
        frame->pts = m_frames;
        if (avcodec_send_frame(m_codec.get(), frame) < 0)
            return false;
        return drain();
    }
    bool finish()
    {
        if (avcodec_send_frame(m_codec.get(), nullptr) < 0 || !drain())
            return false;
        if (!m_headerWritten || av_write_trailer(m_format) < 0)
            return false;
        avio_flush(m_io);
        return m_io->error >= 0;
    }
    int frames() const { return int(m_frames); }

private:
    bool drain()
    {
        for (;;) {
            const int err = avcodec_receive_packet(m_codec.get(), m_packet.get());
            if (err == AVERROR(EAGAIN) || err == AVERROR_EOF)
                return true;
            if (err < 0)
                return false;
            m_packet->stream_index = m_stream->index;
            m_packet->pts = m_packet->dts = centiseconds(m_frames);
            m_packet->duration = centiseconds(m_frames + 1) - centiseconds(m_frames);
            ++m_frames;
            const int written = av_write_frame(m_format, m_packet.get());
            av_packet_unref(m_packet.get());
            if (written < 0)
                return false;
        }
    }

    int m_fd = -1;
    int m_fps = 10;
    AVFormatContext *m_format = nullptr;
    AVIOContext *m_io = nullptr;
    ffmpeg::CodecPtr m_codec;
    AVStream *m_stream = nullptr;
    ffmpeg::PacketPtr m_packet;
    qint64 m_frames = 0;
    bool m_headerWritten = false;
};

// Pass 1: one palette for the whole clip from the taken frames.
Expected<ffmpeg::FramePtr, GifError> makePalette(const QString &input, QSize size, int fps,
                                                 const std::atomic<bool> *cancel)
{
    ffmpeg::GraphPtr graph(avfilter_graph_alloc());
    AVFilterContext *src = addSource(graph.get(), "in", size, fps);
    AVFilterContext *gen = addFilter(graph.get(), "palettegen", "gen", "stats_mode=diff");
    AVFilterContext *sink = addFilter(graph.get(), "buffersink", "out", nullptr);
    if (!src || !gen || !sink || avfilter_link(src, 0, gen, 0) < 0 || avfilter_link(gen, 0, sink, 0) < 0
        || avfilter_graph_config(graph.get(), nullptr) < 0)
        return unexpected(GifError::make(4));
    ffmpeg::FramePtr palette = ffmpeg::makeFrame();
    int taken = 0;
    auto push = [&](ffmpeg::FramePtr frame) -> std::optional<GifError> {
        if (av_buffersrc_add_frame(src, frame.get()) < 0)
            return GifError::make(4);
        // Pull at once: frames left in the graph pile up in memory.
        while (av_buffersink_get_frame(sink, palette.get()) >= 0)
            av_frame_unref(palette.get());
        return std::nullopt;
    };
    if (std::optional<GifError> error = forEachTakenFrame(input, size, fps, cancel, push, &taken))
        return unexpected(*error);
    if (taken == 0)
        return unexpected(GifError::make(3));
    if (av_buffersrc_add_frame(src, nullptr) < 0 || av_buffersink_get_frame(sink, palette.get()) < 0)
        return unexpected(GifError::make(4));
    return palette;
}

// Applies the palette on several threads: frame i goes to worker i mod n,
// each with its own paletteuse graph. Bayer dithering depends only on a
// pixel's colour and position, so the result equals that of one graph; the
// frames come back in order.
class ParallelPaletteUse {
public:
    ~ParallelPaletteUse()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_changed.notify_all();
        for (auto &w : m_workers)
            if (w->thread.joinable())
                w->thread.join();
    }

    bool start(int count, QSize size, const AVFrame *palette, int fps)
    {
        for (int i = 0; i < count; ++i) {
            auto w = std::make_unique<Worker>();
            w->graph.reset(avfilter_graph_alloc());
            AVFilterGraph *g = w->graph.get();
            w->src = addSource(g, "in", size, fps);
            AVFilterContext *pal = addSource(g, "pal", QSize(palette->width, palette->height), fps);
            AVFilterContext *use = addFilter(g, "paletteuse", "use", "dither=bayer:bayer_scale=5:diff_mode=rectangle");
            w->sink = addFilter(g, "buffersink", "out", nullptr);
            if (!w->src || !pal || !use || !w->sink || avfilter_link(w->src, 0, use, 0) < 0
                || avfilter_link(pal, 0, use, 1) < 0 || avfilter_link(use, 0, w->sink, 0) < 0
                || avfilter_graph_config(g, nullptr) < 0)
                return false;
            ffmpeg::FramePtr copy(av_frame_clone(palette));
            if (!copy)
                return false;
            copy->pts = 0;
            if (av_buffersrc_add_frame(pal, copy.get()) < 0 || av_buffersrc_add_frame(pal, nullptr) < 0)
                return false;
            m_workers.push_back(std::move(w));
        }
        m_running = int(m_workers.size());
        for (auto &w : m_workers)
            w->thread = std::thread([this, worker = w.get()] { run(*worker); });
        return true;
    }

    // Hands frame number `frame->pts` to its worker; waits while that worker is busy.
    bool push(ffmpeg::FramePtr frame)
    {
        Worker &w = *m_workers[size_t(frame->pts) % m_workers.size()];
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return w.input.size() < 2 || m_failed; });
        if (m_failed)
            return false;
        w.input.push_back(std::move(frame));
        m_changed.notify_all();
        return true;
    }

    void finishInput()
    {
        std::lock_guard lock(m_mutex);
        for (auto &w : m_workers)
            w->input.push_back(nullptr); // end of input
        m_changed.notify_all();
    }

    // The next frame in order: with `wait`, blocks until it is there or all
    // workers are done. Null when there is none (yet); failed() tells errors.
    ffmpeg::FramePtr next(bool wait)
    {
        std::unique_lock lock(m_mutex);
        if (wait)
            m_changed.wait(lock, [&] { return m_done.count(m_next) || m_running == 0 || m_failed; });
        auto it = m_done.find(m_next);
        if (it == m_done.end() || m_failed)
            return {};
        ffmpeg::FramePtr frame = std::move(it->second);
        m_done.erase(it);
        ++m_next;
        return frame;
    }

    bool failed()
    {
        std::lock_guard lock(m_mutex);
        return m_failed;
    }

private:
    struct Worker {
        ffmpeg::GraphPtr graph;
        AVFilterContext *src = nullptr;
        AVFilterContext *sink = nullptr;
        std::deque<ffmpeg::FramePtr> input;
        std::thread thread;
    };

    void run(Worker &w)
    {
        bool ok = true;
        for (;;) {
            ffmpeg::FramePtr frame;
            {
                std::unique_lock lock(m_mutex);
                m_changed.wait(lock, [&] { return !w.input.empty() || m_stopping; });
                if (m_stopping)
                    break;
                frame = std::move(w.input.front());
                w.input.pop_front();
                m_changed.notify_all();
            }
            const bool end = !frame;
            ok = av_buffersrc_add_frame(w.src, frame.get()) >= 0;
            for (;;) {
                ffmpeg::FramePtr out = ffmpeg::makeFrame();
                if (av_buffersink_get_frame(w.sink, out.get()) < 0)
                    break;
                std::lock_guard lock(m_mutex);
                m_done.emplace(out->pts, std::move(out));
                m_changed.notify_all();
            }
            if (end || !ok)
                break;
        }
        std::lock_guard lock(m_mutex);
        if (!ok)
            m_failed = true;
        --m_running;
        m_changed.notify_all();
    }

    std::vector<std::unique_ptr<Worker>> m_workers;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::map<qint64, ffmpeg::FramePtr> m_done;
    qint64 m_next = 0;
    int m_running = 0;
    bool m_failed = false;
    bool m_stopping = false;
};

} // namespace

GifError GifError::make(int code)
{
    return GifError{code};
}

QString GifError::userMessage() const
{
    switch (code) {
    case 1: return QStringLiteral("转码失败：视频轨不存在");
    case 2: return QStringLiteral("转码失败：无法创建 GIF 文件");
    case 3: return QStringLiteral("转码失败：视频读取失败");
    case 4: return QStringLiteral("转码失败：GIF 写入失败");
    case 5: return QStringLiteral("转码已取消");
    }
    return QStringLiteral("转码失败");
}

GifFrameSampler::GifFrameSampler(int fps) : m_step(1.0 / std::max(1, fps)) {}

bool GifFrameSampler::take(double seconds)
{
    if (seconds + 0.0005 < m_next)
        return false;
    m_next += m_step;
    return true;
}

QSize GifTranscoder::outputSize(QSize video, int maxWidth)
{
    const double s = std::min(1.0, double(maxWidth) / double(std::max(1, video.width())));
    return QSize(std::max(1, int(std::round(video.width() * s))), std::max(1, int(std::round(video.height() * s))));
}

Expected<QString, GifError> GifTranscoder::transcodeNow(const QString &input, const QString &to, int fps,
                                                        int maxWidth, const std::atomic<bool> *cancel)
{
    fps = std::max(1, fps);
    QSize size;
    {
        VideoDecoder::OpenError openError;
        QString detail;
        std::unique_ptr<VideoDecoder> probe = VideoDecoder::open(input, &openError, &detail);
        if (!probe) {
            qCWarning(lcCapture, "GIF input %s: %s", qUtf8Printable(input), qUtf8Printable(detail));
            return unexpected(GifError::make(openError == VideoDecoder::OpenError::noVideoTrack ? 1 : 3));
        }
        size = outputSize(QSize(probe->width(), probe->height()), maxWidth);
    }

    const QFileInfo target(to);
    QString why;
    std::optional<PartFile> part = createPartFile(target.absolutePath(), target.fileName(), 0666, &why);
    if (!part) {
        qCWarning(lcCapture, "GIF cannot be created: %s", qUtf8Printable(why));
        return unexpected(GifError::make(2));
    }
    auto discard = [&part](int code) {
        ::close(part->fd);
        ::unlink(QFile::encodeName(part->path).constData());
        return unexpected(GifError::make(code));
    };

    QElapsedTimer clock;
    clock.start();
    Expected<ffmpeg::FramePtr, GifError> palette = makePalette(input, size, fps, cancel);
    const qint64 paletteMs = clock.elapsed();
    if (!palette)
        return discard(palette.error().code);

    // Pass 2: the same frames again, quantised with that palette.
    GifOutput output;
    if (!output.open(part->fd, size, fps))
        return discard(2);
    ParallelPaletteUse quantiser;
    // Each worker's paletteuse keeps ~35 MB of colour cache: two halve the
    // time of this pass without going far past ffmpeg's memory.
    const int workers = std::thread::hardware_concurrency() > 2 ? 2 : 1;
    if (!quantiser.start(workers, size, palette->get(), fps))
        return discard(4);
    auto writeReady = [&](bool wait) -> std::optional<GifError> {
        while (ffmpeg::FramePtr quantised = quantiser.next(wait)) {
            if (!output.write(quantised.get()))
                return GifError::make(4);
        }
        return quantiser.failed() ? std::optional<GifError>(GifError::make(4)) : std::nullopt;
    };
    int taken = 0;
    auto push = [&](ffmpeg::FramePtr frame) -> std::optional<GifError> {
        if (!quantiser.push(std::move(frame)))
            return GifError::make(4);
        return writeReady(false);
    };
    if (std::optional<GifError> error = forEachTakenFrame(input, size, fps, cancel, push, &taken))
        return discard(error->code);
    quantiser.finishInput();
    if (writeReady(true) || output.frames() != taken || !output.finish())
        return discard(4);
    ::close(part->fd);
    part->fd = -1;
    const std::optional<QString> path = commitPartFile(*part, &why);
    if (!path) {
        qCWarning(lcCapture, "GIF cannot be renamed: %s", qUtf8Printable(why));
        ::unlink(QFile::encodeName(part->path).constData());
        return unexpected(GifError::make(4));
    }
    qCInfo(lcCapture, "GIF written: %s (%d frames; palette %lld ms, frames %lld ms)", qUtf8Printable(*path),
           output.frames(), paletteMs, clock.elapsed() - paletteMs);
    return *path;
}

QCoro::Task<Expected<QString, GifError>> GifTranscoder::transcode(QString input, QString to, int fps, int maxWidth,
                                                                  std::shared_ptr<std::atomic<bool>> cancel)
{
    QFuture<Expected<QString, GifError>> job = QtConcurrent::run([input, to, fps, maxWidth, cancel] {
        return transcodeNow(input, to, fps, maxWidth, cancel.get());
    });
    Expected<QString, GifError> result = co_await job;
    co_return result;
}
