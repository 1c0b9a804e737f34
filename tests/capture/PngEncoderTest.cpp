// The strip-parallel PNG writer must give ordinary PNGs that decode to the
// exact pixels, whatever the strip count, size and alpha.
#include "capture/PngEncoder.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>

namespace {

QImage noisy(QSize size, bool translucent, quint32 seed)
{
    QImage img(size, QImage::Format_ARGB32);
    QRandomGenerator rng(seed);
    for (int y = 0; y < size.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            // Flat runs with noise, like screen content.
            const int base = (x / 7 + y / 5) % 3 == 0 ? 240 : int(rng.bounded(256));
            row[x] = qRgba(base, (base * 3 + y) & 0xFF, (x ^ y) & 0xFF, translucent ? int(rng.bounded(256)) : 255);
        }
    }
    return img;
}

TEST(PngEncoder, DecodesToTheSamePixels)
{
    struct Case {
        QSize size;
        bool translucent;
        int threads;
    };
    const QList<Case> cases{
        {{1, 1}, false, 0},    {{13, 7}, true, 4},      {{640, 480}, false, 1}, {{640, 480}, false, 3},
        {{333, 1001}, true, 8}, {{1920, 97}, false, 16}, {{257, 64}, true, 2},
    };
    for (const Case &c : cases) {
        const QImage source = noisy(c.size, c.translucent, quint32(c.size.width() * 31 + c.threads));
        const auto png = PngEncoder::encode(source, 1, c.threads);
        ASSERT_TRUE(png) << c.size.width() << "x" << c.size.height();
        QImage back;
        ASSERT_TRUE(back.loadFromData(*png, "png")) << c.size.width() << "x" << c.size.height();
        EXPECT_EQ(back.hasAlphaChannel(), c.translucent);
        EXPECT_EQ(back.convertToFormat(QImage::Format_ARGB32), source)
            << c.size.width() << "x" << c.size.height() << " threads " << c.threads;
    }
}

TEST(PngEncoder, OpaquePremultipliedCapturesAreWrittenAsRgb)
{
    QImage capture(300, 200, QImage::Format_ARGB32_Premultiplied);
    capture.fill(QColor(12, 34, 56));
    capture.setPixel(5, 5, qRgb(200, 100, 0));
    const auto png = PngEncoder::encode(capture);
    ASSERT_TRUE(png);
    EXPECT_EQ(png->at(25), char(2)); // IHDR colour type: RGB
    const QImage back = QImage::fromData(*png, "png");
    EXPECT_FALSE(back.hasAlphaChannel());
    EXPECT_EQ(back.pixel(5, 5), qRgb(200, 100, 0));
    EXPECT_EQ(back.pixel(100, 100), qRgb(12, 34, 56));
    EXPECT_FALSE(PngEncoder::encode(QImage()));
}

} // namespace
