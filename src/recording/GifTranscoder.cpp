#include "recording/GifTranscoder.h"

#include "core/Log.h"
#include "recording/FfmpegFrames.h"
#include "recording/GifEncoder.h"
#include "recording/GifPalette.h"
#include "recording/RecordingFiles.h"
#include "recording/VideoDecoding.h"

extern "C" {
#include <libavutil/opt.h>
}

#include <QCoro/QCoroFuture>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QtConcurrent>

#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace {

int swsThreads()
{
    return int(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
}

// Decoded frames to BGRA of the GIF's size, for the palette and the quantiser, in one step.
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
        ffmpeg::FramePtr out = ffmpeg::allocVideoFrame(AV_PIX_FMT_BGRA, m_output);
        if (!out || sws_scale_frame(m_sws, out.get(), in) < 0)
            return {};
        return out;
    }
    ~Scaler() { sws_freeContext(m_sws); }

private:
    QSize m_output;
    SwsContext *m_sws = nullptr;
    int m_inW = 0, m_inH = 0, m_inFormat = -1;
};

// Runs the taken frames of the video through `use` (which owns the frame;
// its pts is the frame's time in the video, in microseconds). Decoding and
// scaling run on a thread of their own, a few frames ahead, so they overlap
// with the palette's counting and the quantiser. `end`, when given, receives
// the time at which the video ends.
template <typename Use>
std::optional<GifError> forEachTakenFrame(const QString &input, QSize size, int fps, const std::atomic<bool> *cancel,
                                          Use &&use, int *taken, double *end = nullptr)
{
    VideoDecoder::OpenError openError;
    QString detail;
    // Four decoding threads: each holds frames of its own (all cores took 40 MB
    // more), and the quantiser wants the other cores.
    std::unique_ptr<VideoDecoder> decoder =
        VideoDecoder::open(input, &openError, &detail, std::min(4, QThread::idealThreadCount()));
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
            const double seconds = decoder->seconds(frame);
            if (!sampler.take(seconds))
                continue;
            ffmpeg::FramePtr scaled = scaler.scale(frame);
            if (!scaled)
                continue;
            scaled->pts = std::llround(seconds * 1e6);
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
        ++*taken;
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
    if (end)
        *end = decoder->duration();
    return std::nullopt;
}

// Writes all of a buffer to the file, through interruptions.
bool writeAll(int fd, const uint8_t *data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

// A time in the video in whole centiseconds, the GIF's clock. Each delay is
// the difference of two rounded times, so the delays add up to the video's
// length without drifting.
qint64 centiseconds(qint64 us)
{
    return (us + 5000) / 10000;
}

// Pass 1: one palette for the whole clip from the taken frames.
Expected<std::vector<QRgb>, GifError> makePalette(const QString &input, QSize size, int fps,
                                                  const std::atomic<bool> *cancel)
{
    GifPaletteBuilder builder;
    if (!builder.isValid())
        return unexpected(GifError::make(4));
    ffmpeg::FramePtr previous;
    int taken = 0;
    auto count = [&](ffmpeg::FramePtr frame) -> std::optional<GifError> {
        builder.add(frame->data[0], frame->linesize[0],
                    previous && previous->linesize[0] == frame->linesize[0] ? previous->data[0] : nullptr, size);
        previous = std::move(frame);
        return std::nullopt;
    };
    if (std::optional<GifError> error = forEachTakenFrame(input, size, fps, cancel, count, &taken))
        return unexpected(*error);
    if (taken == 0)
        return unexpected(GifError::make(3));
    return builder.palette(255);
}

// Pass 2: the frames again, quantised on all threads in bands; each frame's
// block is then encoded on the pool against the frame before, and the blocks
// are written in order as they are done. The screen writes no video frames
// while nothing changes, so a GIF frame lasts until the next taken frame's
// time (the last one until the video's end), not 1/fps: the GIF plays as long
// as the recording. A frame's block therefore waits for the next frame.
class GifFrameWriter {
public:
    GifFrameWriter(int fd, QSize size, std::vector<QRgb> palette)
        : m_fd(fd), m_size(size), m_map(std::move(palette))
    {
        m_pool.setMaxThreadCount(std::max(1, QThread::idealThreadCount()));
        const int bands = std::min(size.height(), 4 * m_pool.maxThreadCount());
        for (int band = 0; band < bands; ++band) {
            m_bands.push_back(band);
            m_bandStarts.push_back(size.height() * band / bands);
        }
        m_bandStarts.push_back(size.height());
    }
    ~GifFrameWriter() { m_pool.waitForDone(); }

    bool writeHead()
    {
        const std::vector<uint8_t> head = gif::fileHead(m_size, m_map.palette());
        return m_ok = writeAll(m_fd, head.data(), head.size());
    }

    // `bgra`'s pts is its time in microseconds.
    bool add(const AVFrame *bgra)
    {
        auto indices = std::make_shared<std::vector<uint8_t>>(size_t(m_size.width()) * size_t(m_size.height()));
        QtConcurrent::blockingMap(&m_pool, m_bands, [&](const int &band) {
            m_map.quantise(bgra->data[0], bgra->linesize[0], m_size.width(), m_bandStarts[size_t(band)],
                           m_bandStarts[size_t(band) + 1], indices->data());
        });
        const qint64 at = centiseconds(bgra->pts);
        if (m_held)
            encodeHeld(at);
        m_held = std::move(indices);
        m_heldAt = at;
        // Keep a few blocks in flight, no more: each holds its frame's indices.
        while (m_ok && !m_pending.empty()
               && (m_pending.front().isFinished() || int(m_pending.size()) > m_pool.maxThreadCount()))
            writeFront();
        return m_ok;
    }

    // `endUs`: when the video ends.
    bool finish(qint64 endUs)
    {
        if (m_held)
            encodeHeld(centiseconds(endUs));
        while (m_ok && !m_pending.empty())
            writeFront();
        return m_ok && writeAll(m_fd, &gif::trailer, 1);
    }

    int frames() const { return m_frames; }

private:
    // The held frame, shown until `until` (centiseconds); at least 1 cs, as
    // players stretch a 0 to a tenth of a second.
    void encodeHeld(qint64 until)
    {
        const int delay = int(std::clamp<qint64>(until - m_heldAt, 1, 65535));
        ++m_frames;
        m_pending.push_back(QtConcurrent::run(&m_pool, [indices = m_held, previous = m_previous, size = m_size,
                                                        colours = m_map.size(), delay] {
            return gif::frameBlock(indices->data(), previous ? previous->data() : nullptr, size, colours, delay);
        }));
        m_previous = std::move(m_held);
    }

    void writeFront()
    {
        const std::vector<uint8_t> block = m_pending.front().result();
        m_pending.pop_front();
        m_ok = writeAll(m_fd, block.data(), block.size());
    }

    int m_fd;
    QSize m_size;
    GifColorMap m_map;
    QThreadPool m_pool;
    std::vector<int> m_bands;      // 0 … n − 1
    std::vector<int> m_bandStarts; // first row of each band, then the height
    std::deque<QFuture<std::vector<uint8_t>>> m_pending;
    std::shared_ptr<std::vector<uint8_t>> m_previous; // the last frame encoded
    std::shared_ptr<std::vector<uint8_t>> m_held;     // the frame waiting for its delay
    qint64 m_heldAt = 0;                              // its time, centiseconds
    int m_frames = 0;
    bool m_ok = true;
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
    // The next slot after this frame's: after a still stretch the frames that
    // follow are not taken in a burst to catch up.
    m_next = (std::floor((seconds + 0.0005) / m_step) + 1) * m_step;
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
        std::unique_ptr<VideoDecoder> probe = VideoDecoder::open(input, &openError, &detail, 1);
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
    Expected<std::vector<QRgb>, GifError> palette = makePalette(input, size, fps, cancel);
    const qint64 paletteMs = clock.elapsed();
    if (!palette)
        return discard(palette.error().code);

    GifFrameWriter output(part->fd, size, std::move(*palette));
    if (!output.writeHead())
        return discard(4);
    int taken = 0;
    auto write = [&](ffmpeg::FramePtr frame) -> std::optional<GifError> {
        if (!output.add(frame.get()))
            return GifError::make(4);
        return std::nullopt;
    };
    double end = 0;
    if (std::optional<GifError> error = forEachTakenFrame(input, size, fps, cancel, write, &taken, &end))
        return discard(error->code);
    if (!output.finish(std::llround(end * 1e6)) || output.frames() != taken)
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
