// The file writer with sound: frames keep their times however far apart
// they are (a fragment cut by the sound must not shift them), and sound
// arriving with jittered times plays without a seam while a real gap stays.
#include "SoundCheck.h"
#include "recording/Mp4Writer.h"
#include "recording/VideoFrameConverter.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <vector>

namespace {

struct Written {
    QString path;
    std::vector<qint64> frames; // µs
};

// Frames at `times` and a 440 Hz tone in 20-ms chunks, each chunk dated
// `jitter(n)` µs off its true time, with `gapAt` (µs, 0: none) a 100-ms hole.
Written write(const QString &folder, const std::vector<qint64> &times, qint64 endUs,
              const std::function<qint64(int)> &jitter, qint64 gapAt = 0)
{
    Written w{folder + QStringLiteral("/out.mp4"), times};
    const int fd = ::open(QFile::encodeName(w.path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    Mp4WriterSettings settings;
    settings.size = QSize(64, 48);
    settings.audioTracks = {QStringLiteral("系统声音")};
    QString error;
    std::unique_ptr<Mp4Writer> writer = Mp4Writer::open(fd, settings, &error);
    EXPECT_TRUE(writer) << error.toStdString();
    if (!writer)
        return w;
    VideoFrameConverter converter(settings.size, settings.size, 1);
    QImage image(settings.size, QImage::Format_RGB32);
    size_t next = 0;
    const int chunk = Mp4Writer::sampleRate / 50;
    std::vector<float> tone(size_t(chunk) * 2);
    for (int n = 0; qint64(n) * 20000 < endUs; ++n) {
        const qint64 at = qint64(n) * 20000;
        while (next < times.size() && times[next] <= at) {
            image.fill(QColor::fromHsv(int(next * 40 % 360), 255, 255));
            ffmpeg::FramePtr frame = converter.convert(image.constBits(), int(image.bytesPerLine()));
            EXPECT_TRUE(writer->writeVideo(frame.get(), times[next]));
            ++next;
        }
        if (gapAt && at >= gapAt && at < gapAt + 100000)
            continue;
        for (int i = 0; i < chunk; ++i)
            tone[size_t(i) * 2] = tone[size_t(i) * 2 + 1] =
                float(0.5 * std::sin(2 * M_PI * 440 * double(qint64(n) * chunk + i) / Mp4Writer::sampleRate));
        writer->writeAudio(0, tone.data(), chunk, at + jitter(n));
    }
    EXPECT_TRUE(writer->finish(endUs)) << writer->error().toStdString();
    ::close(fd);
    return w;
}

} // namespace

TEST(Mp4Writer, FramesKeepTheirTimesWhenTheSoundCutsTheFragments)
{
    QTemporaryDir dir;
    // A still screen writes no frames: seconds may pass between two.
    const Written w = write(dir.path(), {0, 54000, 1233000, 1533000, 2066000, 2366000, 4900000, 5000000}, 6000000,
                            [](int) { return 0; });
    const std::vector<soundcheck::Frame> frames = soundcheck::videoFrames(w.path);
    ASSERT_EQ(frames.size(), w.frames.size());
    // The sound encoder's delay (1024 samples) moves the whole file alike,
    // picture and sound; the first frame starts the file all the same.
    const qint64 delay = frames[1].us - w.frames[1];
    EXPECT_LE(std::abs(delay - 21333), 1000);
    for (size_t i = 1; i < frames.size(); ++i)
        EXPECT_NEAR(double(frames[i].us), double(w.frames[i] + delay), 1000) << "frame " << i;
}

TEST(Mp4Writer, JitterLeavesNoSeamAndARealGapStays)
{
    struct Case {
        const char *name;
        std::function<qint64(int)> jitter;
        qint64 gapAt;
        qint64 longestGapUs; // quiet 10-ms windows in a row, at most
        qint64 firstUs;      // sound heard from (the encoder's delay of 21 ms included)
    };
    const std::vector<Case> cases = {
        {"dates off by up to ±15 ms", [](int n) { return qint64((n * 7919) % 31 - 15) * 1000; }, 0, 0, 20000},
        {"a late start of 12 ms is kept exactly, then no seam", [](int n) { return n == 0 ? 12000 : 0; }, 0, 0, 30000},
        {"a 100-ms hole in the source", [](int) { return 0; }, 1000000, 110000, 20000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const Written w = write(dir.path(), {0}, 3000000, c.jitter, c.gapAt);
        const std::vector<float> samples = soundcheck::decodeTrack(w.path, 0);
        EXPECT_NEAR(double(samples.size()) / Mp4Writer::sampleRate, 3.0, 0.03);
        const soundcheck::Presence heard = soundcheck::presence(soundcheck::windowLevels(samples), 0.1);
        ASSERT_TRUE(heard.any);
        EXPECT_EQ(heard.firstUs, c.firstUs);
        EXPECT_LE(heard.longestGapUs, c.longestGapUs);
        if (c.gapAt) {
            EXPECT_GE(heard.longestGapUs, 90000);
        }
    }
}
