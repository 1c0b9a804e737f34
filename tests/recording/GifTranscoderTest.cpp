// The GIF transcoder: which frames it takes, the sizes it writes, and the
// bytes of the file (looping, delays, names, failures).
#include "RecordingTestSupport.h"
#include "recording/SyntheticTestVideo.h"
#include "recording/GifTranscoder.h"
#include "recording/Mp4Writer.h"
#include "recording/VideoFrameConverter.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

using namespace recordingtest;

namespace {

int takenFrames(const std::vector<double> &times, int fps)
{
    GifFrameSampler sampler(fps);
    int taken = 0;
    for (double t : times)
        taken += sampler.take(t) ? 1 : 0;
    return taken;
}

std::vector<double> frameTimes(double fps, double seconds)
{
    std::vector<double> times;
    for (int i = 0; i < int(fps * seconds); ++i)
        times.push_back(i / fps);
    return times;
}

// A 160 × 120 MP4 whose frames (each a colour of its own) are shown from
// `times` seconds on, ending at the last one, the way the recorder writes a
// screen that sits still between changes and ends on a frame at the stop.
void writeMp4At(const QString &path, const std::vector<double> &times)
{
    const QSize size(160, 120);
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    Mp4WriterSettings settings;
    settings.size = size;
    settings.fps = 15;
    QString error;
    std::unique_ptr<Mp4Writer> writer = Mp4Writer::open(fd, settings, &error);
    ASSERT_TRUE(writer) << error.toStdString();
    VideoFrameConverter converter(size, size, 1);
    for (size_t i = 0; i < times.size(); ++i) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(QColor::fromHsv(int(i * 67 % 360), 200, 220));
        ffmpeg::FramePtr frame = converter.convert(image.constBits(), int(image.bytesPerLine()));
        ASSERT_TRUE(frame);
        ASSERT_TRUE(writer->writeVideo(frame.get(), qint64(times[i] * 1e6)));
    }
    ASSERT_TRUE(writer->finish(qint64(times.back() * 1e6)));
    ::close(fd);
}

QStringList partFiles(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral("*.part")}, QDir::Files | QDir::Hidden);
}

} // namespace

TEST(GifTranscoder, SamplingAndSizes)
{
    // 30 fps for 3 s at 10 fps: every third frame.
    EXPECT_EQ(takenFrames(frameTimes(30, 3), 10), 30);
    // A slower video than the GIF: every frame is used.
    EXPECT_EQ(takenFrames(frameTimes(5, 2), 10), 10);

    // Which frames: 0, 0.1, 0.2 of 0, 0.0333, 0.0667, 0.1, ...; 0.0996 counts for 0.1.
    GifFrameSampler sampler(10);
    const std::vector<std::pair<double, bool>> frameSlots = {
        {0.0, true}, {0.0333, false}, {0.0667, false}, {0.0996, true}, {0.1333, false}, {0.1667, false},
        {0.2, true}, {0.2333, false}};
    for (const auto &[t, taken] : frameSlots)
        EXPECT_EQ(sampler.take(t), taken) << t;

    struct Size { QSize video; int maxWidth; QSize gif; };
    const std::vector<Size> sizes = {
        {QSize(1920, 1080), 960, QSize(960, 540)},
        {QSize(1280, 720), 960, QSize(960, 540)},
        {QSize(800, 600), 960, QSize(800, 600)},
        {QSize(1000, 333), 500, QSize(500, 167)}, // 166.5 rounds away from zero
        {QSize(4000, 2), 960, QSize(960, 1)},
    };
    for (const Size &s : sizes)
        EXPECT_EQ(GifTranscoder::outputSize(s.video, s.maxWidth), s.gif) << s.video.width() << "x" << s.video.height();
}

class GifFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        video = dir.filePath(QStringLiteral("clip.mp4"));
        ASSERT_FALSE(writeSyntheticTestVideo(video, 30, 320, 240).has_value());
    }
    QTemporaryDir dir;
    QString video;
};

TEST_F(GifFiles, LoopsForeverWithDelaysThatAddUpToTheClip)
{
    const QString gif = dir.filePath(QStringLiteral("out.gif"));
    const Expected<QString, GifError> result = GifTranscoder::transcodeNow(video, gif, 12, 960);
    ASSERT_TRUE(result.hasValue()) << result.error().userMessage().toStdString();
    EXPECT_EQ(*result, gif);
    QFile file(gif);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const GifFacts facts = readGif(file.readAll());
    ASSERT_TRUE(facts.valid);
    EXPECT_EQ(facts.width, 320);
    EXPECT_EQ(facts.height, 240);
    EXPECT_EQ(facts.loopCount, 0);
    // 2 s of 15 fps taken at 12 fps: 24 frames, each shown until the next
    // one's time in the video (a multiple of 1/15 s: 6.7 or 13.3 cs, rounded
    // on the clock so they do not drift), 200 cs in all.
    ASSERT_EQ(facts.images, 24);
    ASSERT_EQ(facts.delays.size(), 24u);
    int total = 0;
    for (int delay : facts.delays) {
        EXPECT_TRUE(delay == 6 || delay == 7 || delay == 13 || delay == 14) << delay;
        total += delay;
    }
    EXPECT_NEAR(total, 200, 7);
    EXPECT_TRUE(partFiles(dir.path()).isEmpty());

    // Qt's reader (the history's thumbnails) takes every frame.
    QImageReader reader(gif);
    int frames = 0;
    for (QImage image = reader.read(); !image.isNull(); image = reader.read()) {
        EXPECT_EQ(image.size(), QSize(320, 240));
        ++frames;
    }
    EXPECT_EQ(frames, 24);
}

TEST_F(GifFiles, NarrowedToMaxWidthAndExistingFileKept)
{
    const QString gif = dir.filePath(QStringLiteral("Quorvel x.gif"));
    QFile existing(gif);
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("mine");
    existing.close();

    const Expected<QString, GifError> result = GifTranscoder::transcodeNow(video, gif, 10, 160);
    ASSERT_TRUE(result.hasValue());
    EXPECT_EQ(*result, dir.filePath(QStringLiteral("Quorvel x 2.gif")));
    ASSERT_TRUE(existing.open(QIODevice::ReadOnly));
    EXPECT_EQ(existing.readAll(), QByteArray("mine"));
    QFile written(*result);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const GifFacts facts = readGif(written.readAll());
    EXPECT_EQ(facts.width, 160);
    EXPECT_EQ(facts.height, 120);
    EXPECT_EQ(facts.images, 20);
}

TEST_F(GifFiles, FailuresSayWhyAndLeaveNothing)
{
    // No video track.
    const QString audioOnly = dir.filePath(QStringLiteral("audio.mp4"));
    QString why;
    ASSERT_FALSE(run(QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"),
                                                QStringLiteral("lavfi"), QStringLiteral("-i"),
                                                QStringLiteral("sine=frequency=440:duration=1"), QStringLiteral("-c:a"),
                                                QStringLiteral("aac"), audioOnly},
                     &why)
                     .isNull())
        << why.toStdString();
    Expected<QString, GifError> result = GifTranscoder::transcodeNow(audioOnly, dir.filePath(QStringLiteral("a.gif")), 10, 960);
    ASSERT_FALSE(result.hasValue());
    EXPECT_EQ(result.error().code, 1);
    EXPECT_EQ(result.error().userMessage(), QStringLiteral("转码失败：视频轨不存在"));

    // Not a video at all.
    const QString garbage = dir.filePath(QStringLiteral("garbage.mp4"));
    QFile g(garbage);
    ASSERT_TRUE(g.open(QIODevice::WriteOnly));
    g.write(QByteArray(4096, 'x'));
    g.close();
    result = GifTranscoder::transcodeNow(garbage, dir.filePath(QStringLiteral("b.gif")), 10, 960);
    ASSERT_FALSE(result.hasValue());
    EXPECT_EQ(result.error().code, 3);
    EXPECT_EQ(result.error().userMessage(), QStringLiteral("转码失败：视频读取失败"));

    // A folder that cannot hold files (a regular file stands in its place).
    const QString notAFolder = dir.filePath(QStringLiteral("plain-file"));
    QFile nf(notAFolder);
    ASSERT_TRUE(nf.open(QIODevice::WriteOnly));
    nf.close();
    result = GifTranscoder::transcodeNow(video, notAFolder + QStringLiteral("/c.gif"), 10, 960);
    ASSERT_FALSE(result.hasValue());
    EXPECT_EQ(result.error().code, 2);
    EXPECT_EQ(result.error().userMessage(), QStringLiteral("转码失败：无法创建 GIF 文件"));

    // A cancelled conversion leaves no part behind.
    std::atomic<bool> cancel{true};
    result = GifTranscoder::transcodeNow(video, dir.filePath(QStringLiteral("d.gif")), 10, 960, &cancel);
    ASSERT_FALSE(result.hasValue());
    EXPECT_EQ(result.error().code, 5);

    EXPECT_TRUE(partFiles(dir.path()).isEmpty()) << partFiles(dir.path()).join(QLatin1Char(' ')).toStdString();
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("a.gif"))));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("b.gif"))));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("d.gif"))));
}

// A recording with still stretches writes no frames while the screen sits
// still: each GIF frame lasts until the next taken frame's time, so the GIF
// plays as long as the video does.
TEST(GifTiming, FramesLastUntilTheNextChange)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString video = dir.filePath(QStringLiteral("still.mp4"));
    // 3.067 falls into the slot that 3.0 took at 10 fps: not a frame of its own.
    writeMp4At(video, {0.0, 0.1, 3.0, 3.067, 6.0, 8.0});
    const double length =
        run(QStringLiteral("ffprobe"), {"-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", video})
            .trimmed()
            .toDouble();
    ASSERT_GT(length, 7.9);

    const Expected<QString, GifError> gif =
        GifTranscoder::transcodeNow(video, dir.filePath(QStringLiteral("still.gif")), 10, 960);
    ASSERT_TRUE(gif.hasValue()) << gif.error().userMessage().toStdString();
    QFile file(*gif);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const GifFacts facts = readGif(file.readAll());
    ASSERT_TRUE(facts.valid);
    ASSERT_EQ(facts.delays.size(), 5u);
    EXPECT_EQ(std::vector<int>(facts.delays.begin(), facts.delays.end() - 1), (std::vector<int>{10, 290, 300, 200}));
    int total = 0;
    for (int d : facts.delays)
        total += d;
    // As long as the video, within one frame of 15 fps.
    EXPECT_NEAR(total / 100.0, length, 1.0 / 15 + 0.01) << "video " << length << " s";
}
