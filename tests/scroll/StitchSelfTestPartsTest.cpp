// The pieces of the stitch self-test: its frames, its seam scan and its
// verdict line.
#include "devtools/ScrollSelfTests.h"
#include "scroll/ScrollStitcher.h"

#include <QPainter>
#include <gtest/gtest.h>

TEST(StitchSelfTestParts, FramesFlickerOnlyInTheSeparator)
{
    const QImage a = makeStitchTestFrame(0, 0);
    const QImage b = makeStitchTestFrame(0, 1);
    ASSERT_EQ(a.size(), QSize(900, 1200));
    for (int y = 0; y < 1200; ++y) {
        const bool same = std::memcmp(a.constScanLine(y), b.constScanLine(y), size_t(a.bytesPerLine())) == 0;
        EXPECT_EQ(same, y != 1039 && y != 1040) << y;
    }
    EXPECT_EQ(qRed(a.pixel(10, 1040)), 55);
    EXPECT_EQ(qRed(b.pixel(10, 1040)), 57);
    EXPECT_EQ(qRed(a.pixel(10, 1039)), 28);
    EXPECT_EQ(qRed(a.pixel(10, 1100)), 38);
}

TEST(StitchSelfTestParts, SeamScanAndVerdict)
{
    // A stitcher that took the footer for content would copy the bright
    // separator into the body: the scan finds each copy.
    QImage image(900, 600, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(30, 30, 30));
    QPainter p(&image);
    for (int y : {50, 120, 400})
        p.fillRect(0, y, 900, 1, QColor(55, 55, 55));
    p.fillRect(0, 500, 900, 1, QColor(55, 55, 55));  // in the bottom 168 rows: not scanned
    p.fillRect(0, 300, 900, 1, QColor(32, 32, 32));  // separator line 1 stays below the threshold
    p.end();
    EXPECT_EQ(stitchSeamRows(image), (QList<int>{50, 120, 400}));
    EXPECT_TRUE(stitchSeamRows(image.copy(0, 0, 900, 168)).isEmpty());

    QList<int> many;
    for (int i = 0; i < 15; ++i)
        many << 10 * i;
    EXPECT_EQ(stitchVerdict(many, QSize(900, 1960), QStringLiteral("/tmp/x.png")),
              QStringLiteral("FAIL seam lines at rows [0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110] (total 15) -> /tmp/x.png"));
    EXPECT_EQ(stitchVerdict({}, QSize(900, 1960), QString()),
              QStringLiteral("PASS composed 900x1960, no seam lines -> "));
}
