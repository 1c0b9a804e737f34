// The first frame of a recording, as the history's thumbnail reads it, for
// many frame sizes. swscale writes whole vector blocks, past the end of rows
// and below the last row when the destination lets it: the test runs on
// glibc's checking allocator (CHECKED_HEAP), which aborts when such a write
// lands beyond a heap block.
#include "recording/SyntheticTestVideo.h"
#include "recording/VideoDecoding.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cstdlib>
#include <vector>

namespace {

// The synthetic clip's first frame is this colour, with its white square
// below the frame for heights under 140.
const QColor firstColour = QColor::fromRgbF(0, 0.4f, 1);

bool near(QRgb p, const QColor &c)
{
    return std::abs(qRed(p) - c.red()) <= 24 && std::abs(qGreen(p) - c.green()) <= 24
        && std::abs(qBlue(p) - c.blue()) <= 24;
}

} // namespace

TEST(VideoFirstFrame, EverySizeDecodesIntoItsOwnImage)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    std::vector<QSize> sizes;
    // Every even width up to 130 covers each remainder of the vector widths;
    // the heights vary the rows below the last one.
    const int heights[] = {2, 18, 34, 66, 100};
    for (int w = 2; w <= 130; w += 2)
        sizes.emplace_back(w, heights[(w / 2) % 5]);
    for (int w : {970, 1002, 1366})
        sizes.emplace_back(w, 98);

    for (const QSize size : sizes) {
        SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
        const QString file = dir.filePath(QStringLiteral("clip.mp4"));
        ASSERT_FALSE(writeSyntheticTestVideo(file, 2, size.width(), size.height()).has_value());
        QImage image = decodeFirstVideoFrame(file);
        ASSERT_EQ(image.size(), size);
        EXPECT_EQ(image.format(), QImage::Format_RGB32);
        for (QPoint p : {QPoint(0, 0), QPoint(size.width() - 1, size.height() - 1),
                         QPoint(size.width() / 2, size.height() / 2)})
            EXPECT_TRUE(near(image.pixel(p), firstColour)) << p.x() << "," << p.y() << " " << std::hex
                                                           << image.pixel(p);
        // A copy outlives the first image and can be painted on: the pixels
        // belong to the image, not to the decoder that is gone by now.
        QImage copy = image;
        image = QImage();
        copy.setPixel(0, 0, qRgb(1, 2, 3));
        EXPECT_EQ(copy.pixel(0, 0), qRgb(1, 2, 3));
    }
}
