// The editor canvas and the quarter turn.
#include "capture/EditorCanvas.h"
#include "PatternImage.h"

#include <QColor>
#include <QGuiApplication>
#include <QScreen>
#include <gtest/gtest.h>

namespace {

const QColor lightCanvas(0xF5, 0xF5, 0xFA);
const QColor darkCanvas(0x16, 0x18, 0x26);

// An image whose every pixel is distinct, so a shifted or scaled copy shows.

bool sameRegion(const QImage &canvas, QPoint at, const QImage &image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (canvas.pixel(at.x() + x, at.y() + y) != image.pixel(x, y))
                return false;
    return true;
}

} // namespace

TEST(EditorCanvas, LargeImageIsFittedWithoutResampling)
{
    const QImage image = pattern(3840, 2160);
    const auto result = letterboxImage(image, QSizeF(1512, 982), 2.0, false);
    ASSERT_TRUE(result.has_value());
    // The rectangle is where the 3840 x 2160 pixels were drawn: pixel
    // (130, 121) from the top-left, at the canvas's 4100 / 1512 pixels per point.
    const qreal k = 4100.0 / 1512.0;
    EXPECT_NEAR(result->imageRect.x(), 130 / k, 1e-9);
    EXPECT_NEAR(result->imageRect.y(), 121 / k, 1e-9);
    EXPECT_NEAR(result->imageRect.width(), 3840 / k, 1e-9);
    EXPECT_NEAR(result->imageRect.height(), 2160 / k, 1e-9);
    EXPECT_NEAR(result->imageRect.width(), 1416, 0.5);
    EXPECT_EQ(result->canvas.size(), QSize(4100, 2663));
    EXPECT_EQ(result->canvas.format(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_NEAR(result->canvas.devicePixelRatio(), 2.0 / 0.7375, 1e-9);
    // Drawn at (130, 382) from the bottom-left corner, i.e. row 2663 - 382 - 2160 = 121 from the top.
    EXPECT_TRUE(sameRegion(result->canvas, QPoint(130, 121), image));
    EXPECT_EQ(QColor(result->canvas.pixel(129, 121)), lightCanvas);
    EXPECT_EQ(QColor(result->canvas.pixel(130, 120)), lightCanvas);
    EXPECT_EQ(QColor(result->canvas.pixel(130 + 3840, 121)), lightCanvas);
    EXPECT_EQ(QColor(result->canvas.pixel(130, 121 + 2160)), lightCanvas);
}

TEST(EditorCanvas, SmallImageKeepsItsSizeAndTheBandsStayClear)
{
    const QImage image = pattern(800, 600);
    const auto result = letterboxImage(image, QSizeF(1512, 982), 2.0, true);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->canvas.size(), QSize(3024, 1964));
    EXPECT_EQ(result->imageRect, QRectF(556, 293, 400, 300));
    EXPECT_DOUBLE_EQ(result->canvas.devicePixelRatio(), 2.0);
    EXPECT_TRUE(sameRegion(result->canvas, QPoint(1112, 586), image));
    EXPECT_EQ(QColor(result->canvas.pixel(0, 0)), darkCanvas);

    // A tall image on a scale-1 screen: the top 40 and bottom 136 points stay clear.
    const auto tall = letterboxImage(pattern(300, 5000), QSizeF(1920, 1080), 1.0, false);
    ASSERT_TRUE(tall.has_value());
    const qreal k = tall->canvas.devicePixelRatio();
    // (Within the one pixel the placement rounds to.)
    EXPECT_GE(tall->imageRect.top(), 40.0 - 1 / k);
    EXPECT_LE(tall->imageRect.bottom(), 1080.0 - 136.0 + 1 / k);
    for (int y : {0, int(40 * k) - 1, tall->canvas.height() - 1, tall->canvas.height() - int(136 * k) + 1})
        EXPECT_EQ(QColor(tall->canvas.pixel(tall->canvas.width() / 2, y)), lightCanvas) << y;
}

TEST(EditorCanvas, NoRoomOrNoImageGivesNoCanvas)
{
    EXPECT_FALSE(letterboxImage(pattern(10, 10), QSizeF(800, 176), 1.0, false).has_value());
    EXPECT_FALSE(letterboxImage(pattern(10, 10), QSizeF(96, 600), 1.0, false).has_value());
    EXPECT_FALSE(letterboxImage(QImage(), QSizeF(800, 600), 1.0, false).has_value());
    EXPECT_FALSE(letterboxImage(pattern(10, 10), static_cast<QScreen *>(nullptr)).has_value());
}

TEST(EditorCanvas, ACanvasTooLargeForMemoryIsRefusedWithAReason)
{
    // A long scroll capture on a 1080p screen: every pixel kept would need a
    // canvas of about 1.4 GB.
    const QSize tall(1440, 12000);
    const auto size = letterboxCanvasSize(tall, QSizeF(1920, 1080), 1.0);
    ASSERT_TRUE(size.has_value());
    EXPECT_GT(qint64(size->width()) * size->height(), editorcanvas::maxCanvasPixels);
    QImage image(tall, QImage::Format_RGB32);
    image.fill(Qt::white);
    EXPECT_FALSE(letterboxImage(image, QSizeF(1920, 1080), 1.0, false).has_value());

    QScreen *screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const auto why = letterboxRefusal(image, screen);
    ASSERT_TRUE(why.has_value());
    EXPECT_TRUE(why->contains(QStringLiteral("1440 × 12000"))) << why->toStdString();
    // What fits is not refused.
    EXPECT_FALSE(letterboxRefusal(pattern(400, 300), screen).has_value());
}

TEST(EditorCanvas, QuarterTurnClockwise)
{
    QImage twoByOne(2, 1, QImage::Format_ARGB32_Premultiplied);
    twoByOne.setPixel(0, 0, qRgb(255, 0, 0));
    twoByOne.setPixel(1, 0, qRgb(0, 0, 255));
    const auto turned = rotateImageClockwise(twoByOne);
    ASSERT_TRUE(turned.has_value());
    ASSERT_EQ(turned->size(), QSize(1, 2));
    EXPECT_EQ(QColor(turned->pixel(0, 0)), QColor(255, 0, 0));
    EXPECT_EQ(QColor(turned->pixel(0, 1)), QColor(0, 0, 255));

    // The bottom-left corner becomes the top-left corner.
    const QImage image = pattern(5, 3);
    const auto once = rotateImageClockwise(image);
    ASSERT_TRUE(once.has_value());
    EXPECT_EQ(once->size(), QSize(3, 5));
    EXPECT_EQ(once->pixel(0, 0), image.pixel(0, 2));
    EXPECT_EQ(once->pixel(2, 0), image.pixel(0, 0));

    QImage round = image;
    for (int i = 0; i < 4; ++i)
        round = *rotateImageClockwise(round);
    ASSERT_EQ(round.size(), image.size());
    EXPECT_TRUE(sameRegion(round, QPoint(0, 0), image));
    EXPECT_FALSE(rotateImageClockwise(QImage()).has_value());
}
