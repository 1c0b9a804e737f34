#include <gtest/gtest.h>

#include "devtools/DemoImage.h"

#include <QColor>
#include <QTemporaryDir>

namespace {
bool near(QRgb a, QColor b, int tolerance)
{
    return std::abs(qRed(a) - b.red()) <= tolerance && std::abs(qGreen(a) - b.green()) <= tolerance
           && std::abs(qBlue(a) - b.blue()) <= tolerance;
}
} // namespace

// Sizes the self-tests use; the blocks are measured from the bottom edge and
// clipped on small images; the gradient runs from bottom-left to top-right.
TEST(DemoImage, BlocksAndCornersPerSizeAndAppearance)
{
    struct Row { int w, h; Appearance look; QColor bottomLeft, topRight; };
    const Row rows[] = {
        {800, 500, Appearance::dark, QColor(0x1B, 0x1D, 0x2C), QColor(0x2B, 0x27, 0x41)},
        {2400, 1600, Appearance::light, QColor(0xED, 0xEF, 0xF8), QColor(0xF5, 0xF4, 0xFF)},
        {100, 100, Appearance::dark, QColor(0x1B, 0x1D, 0x2C), QColor(0x2B, 0x27, 0x41)},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(testing::Message() << r.w << "x" << r.h);
        const QImage img = makeDemoImage(r.w, r.h, r.look);
        ASSERT_EQ(img.size(), QSize(r.w, r.h));
        const QRect gold(r.w / 4, r.h - r.h / 3 - 160, 300, 160);
        const QRect green(r.w / 2, r.h - r.h / 2 - 120, 220, 120);
        // Bottom-left corner of the gold block lies outside the green one at every size.
        const QRect goldVisible = gold.intersected(img.rect());
        EXPECT_TRUE(near(img.pixel(goldVisible.bottomLeft() + QPoint(5, -5)), QColor(224, 185, 90), 0));
        const QRect g = green.intersected(img.rect());
        if (g.isValid()) {
            EXPECT_TRUE(near(img.pixel(g.center()), QColor(111, 191, 139), 0));
        }
        if (r.w >= 800) {
            EXPECT_TRUE(near(img.pixel(0, r.h - 1), r.bottomLeft, 1));
            EXPECT_TRUE(near(img.pixel(r.w - 1, 0), r.topRight, 1));
        }
    }
    EXPECT_TRUE(makeDemoImage(0, 10).isNull());
    EXPECT_TRUE(makeDemoImage(10, -1).isNull());
}

TEST(DemoImage, WritePngNamesTheFileAfterTheGivenName)
{
    QTemporaryDir dir;
    writePNG(makeDemoImage(64, 48, Appearance::dark), dir.path(), QStringLiteral("demo"));
    const QImage back(dir.filePath(QStringLiteral("demo.png")));
    EXPECT_EQ(back.size(), QSize(64, 48));
}
