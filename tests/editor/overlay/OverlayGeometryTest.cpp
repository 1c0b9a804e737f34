// Window-pick rules, chrome placement, the magnifier and colour texts, crops.
#include "editor/ColorSampling.h"
#include "editor/OverlayGeometry.h"
#include "editor/WindowPicking.h"

#include <gtest/gtest.h>

using namespace OverlayGeometry;

namespace {

PickCandidate window(QRect frame)
{
    PickCandidate c;
    c.frame = frame;
    return c;
}

} // namespace

TEST(WindowPicking, SizeVisibilityAndKindRules)
{
    const QList<QRect> displays = {QRect(0, 0, 1000, 800)};
    PickCandidate own = window(QRect(10, 10, 200, 200));
    own.ownProcess = true;
    PickCandidate dock = window(QRect(0, 0, 1000, 30));
    dock.normalLayer = false;
    PickCandidate clear = window(QRect(10, 10, 300, 300));
    clear.opacity = 0.05;
    PickCandidate faint = window(QRect(20, 20, 300, 300));
    faint.opacity = 0.06;
    PickCandidate unmapped = window(QRect(10, 10, 300, 300));
    unmapped.viewable = false;
    const QList<PickCandidate> list = {window(QRect(0, 0, 39, 300)), window(QRect(0, 0, 300, 39)), own, dock, clear,
                                       unmapped, faint,
                                       window(QRect(970, 100, 400, 400)),   // only 30 points show
                                       window(QRect(100, 100, 40, 40))};
    const auto result = WindowPicking::collectPickableWindows(list, displays);
    ASSERT_EQ(result.size(), 1);
    EXPECT_EQ(result.value(0), (QList<QRectF>{QRectF(20, 20, 300, 300), QRectF(100, 100, 40, 40)}));
}

TEST(WindowPicking, AWindowAcrossTwoDisplaysIsClippedToEach)
{
    // Display 1 sits above display 0: its windows have negative global y.
    const QList<QRect> displays = {QRect(0, 0, 1000, 800), QRect(0, -600, 1000, 600),
                                   QRect(1000, 0, 500, 800)};
    const auto result = WindowPicking::collectPickableWindows(
        {window(QRect(900, 100, 200, 100)), window(QRect(100, -500, 300, 200))}, displays);
    EXPECT_EQ(result.value(0), QList<QRectF>{QRectF(900, 100, 100, 100)});
    EXPECT_EQ(result.value(1), QList<QRectF>{QRectF(100, 100, 300, 200)});
    EXPECT_EQ(result.value(2), QList<QRectF>{QRectF(0, 100, 100, 100)});
    EXPECT_FALSE(WindowPicking::collectPickableWindows({}, displays).contains(0));
}

TEST(WindowPicking, FrontmostWindowUnderThePointerWins)
{
    const QList<QRectF> windows = {QRectF(50, 50, 100, 100), QRectF(0, 0, 400, 400)};
    EXPECT_EQ(WindowPicking::windowAt(windows, QPointF(60, 60)), windows[0]);
    EXPECT_EQ(WindowPicking::windowAt(windows, QPointF(150, 60)), windows[1]);   // right edge is outside
    EXPECT_FALSE(WindowPicking::windowAt(windows, QPointF(400, 10)));
}

TEST(OverlayGeometry, SizeLabelTextAndPlacement)
{
    EXPECT_EQ(sizeLabelText(QRectF(0, 0, 100.7, 50.2), 1), QStringLiteral("100 × 50"));
    EXPECT_EQ(sizeLabelText(QRectF(0, 0, 100, 50), 2), QStringLiteral("200 × 100"));
    EXPECT_FALSE(sizeLabelScaleText(1));
    EXPECT_EQ(sizeLabelScaleText(2), QStringLiteral("×2 HiDPI"));
    const QRectF b(0, 0, 1920, 1080);
    // Normally 28 points above the selection's top-left corner...
    EXPECT_EQ(sizeLabelCenter(QRectF(300, 200, 100, 100), b, QSizeF(80, 20)), QPointF(340, 182));
    // ...pushed 8 points inside the display at its top-left corner.
    EXPECT_EQ(sizeLabelCenter(QRectF(0, 0, 100, 100), b, QSizeF(80, 20)), QPointF(48, 18));
}

TEST(OverlayGeometry, ToolbarGoesBelowAboveOrInside)
{
    const QRectF b(0, 0, 1920, 1080);
    const QSizeF size(400, 60);
    EXPECT_EQ(toolbarCenter(QRectF(500, 100, 200, 200), b, size), QPointF(600, 350));      // below
    EXPECT_EQ(toolbarCenter(QRectF(500, 900, 200, 150), b, size), QPointF(600, 850));      // above
    EXPECT_EQ(toolbarCenter(b, b, size), QPointF(960, 38));                                  // no room: top
    EXPECT_EQ(toolbarCenter(QRectF(0, 100, 50, 50), b, size), QPointF(208, 200));          // kept 8 inside
    // Unmeasured: 560 x 84.
    EXPECT_EQ(toolbarFrame(QRectF(500, 100, 200, 200), b, QSizeF()), QRectF(320, 320, 560, 84));
}

TEST(OverlayGeometry, CropRectangleEnclosesTheScaledSelection)
{
    const QSize image(1920, 1080);
    EXPECT_EQ(cropRect(QRectF(10, 20, 100, 50), 1, image), QRect(10, 20, 100, 50));
    EXPECT_EQ(cropRect(QRectF(10, 20, 100, 50), 2, QSize(3840, 2160)), QRect(20, 40, 200, 100));
    EXPECT_EQ(cropRect(QRectF(10.5, 20.2, 100, 50), 1, image), QRect(10, 20, 101, 51));
    EXPECT_EQ(cropRect(QRectF(1900, 1000, 100, 100), 1, image), QRect(1900, 1000, 20, 80));
    EXPECT_FALSE(cropRect(QRectF(2000, 0, 100, 100), 1, image));
    EXPECT_EQ(pinFrame(QRectF(0, 0, 1920, 1000), QRectF(10, 20, 100, 50)), QRectF(10, 20, 100, 50));
    EXPECT_EQ(pinFrame(QRectF(1920, -200, 800, 600), QRectF(10, 20, 100, 50)), QRectF(1930, -180, 100, 50));
}

TEST(OverlayGeometry, DraggedRectanglesStayOnTheirDisplay)
{
    const QRectF b(0, 0, 800, 600);
    EXPECT_EQ(clampedInto(QRectF(-50, 500, 200, 300), b), QRectF(0, 500, 150, 100));
    EXPECT_EQ(clampedInto(QRectF(900, 100, 50, 50), b), QRectF(800, 100, 0, 50));
    EXPECT_EQ(movedInto(QRectF(-30, 580, 100, 100), b), QRectF(0, 500, 100, 100));
    EXPECT_EQ(spanned(QPointF(50, 10), QPointF(10, 40)), QRectF(10, 10, 40, 30));
}

TEST(Loupe, GeometryAtOneAndTwoPixelsPerPoint)
{
    QImage image1(200, 100, QImage::Format_RGB32);
    image1.fill(Qt::white);
    auto info = loupeInfo(image1, QPointF(100, 50), QRectF(0, 0, 200, 100));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->crop.size(), QSize(15, 15));
    EXPECT_EQ(info->cell, 8);
    EXPECT_EQ(info->hex, QStringLiteral("#FFFFFF"));
    EXPECT_EQ(info->rgb, QStringLiteral("rgb(255, 255, 255)"));

    QImage image2(400, 200, QImage::Format_RGB32);
    image2.fill(Qt::black);
    info = loupeInfo(image2, QPointF(100, 50), QRectF(0, 0, 200, 100));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->crop.size(), QSize(30, 30));
    EXPECT_EQ(info->cell, 4);

    // At the top-left pixel the crop starts at the corner; the marker sits on the first cell.
    info = loupeInfo(image1, QPointF(0, 0), QRectF(0, 0, 200, 100));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->marker, QPointF(4, 4));
    EXPECT_FALSE(loupeInfo(image1, QPointF(200, 10), QRectF(0, 0, 200, 100)));
    EXPECT_FALSE(loupeInfo(image1, QPointF(10, 10), QRectF(0, 0, 0, 100)));
}

TEST(Loupe, FlipsAwayFromTheEdges)
{
    const QRectF b(0, 0, 1000, 800);
    EXPECT_EQ(loupeOrigin(QPointF(100, 100), b), QPointF(118, 118));
    EXPECT_EQ(loupeOrigin(QPointF(900, 100), b), QPointF(762, 118));    // within 138 of the right
    EXPECT_EQ(loupeOrigin(QPointF(100, 700), b), QPointF(118, 510));    // within 190 of the bottom
    EXPECT_EQ(loupeOrigin(QPointF(862, 610), b), QPointF(862 + 18, 610 + 18));
}

TEST(ColorSampling, TextsAndPixelLookup)
{
    EXPECT_EQ(ColorSampling::hexText(qRgb(255, 0, 0)), QStringLiteral("#FF0000"));
    EXPECT_EQ(ColorSampling::rgbText(qRgb(255, 0, 0)), QStringLiteral("rgb(255, 0, 0)"));
    EXPECT_EQ(ColorSampling::hexText(qRgb(10, 200, 3)), QStringLiteral("#0AC803"));
    EXPECT_EQ(ColorSampling::rgbText(qRgb(10, 200, 3)), QStringLiteral("rgb(10, 200, 3)"));

    QImage image(4, 2, QImage::Format_RGB32);
    image.fill(Qt::black);
    image.setPixel(3, 1, qRgb(1, 2, 3));
    // A view of 2 x 1 points over a 4 x 2 pixel image: the last point maps to the last pixel.
    EXPECT_EQ(ColorSampling::samplePixelColor(image, 1.9, 0.9, 2, 1), qRgb(1, 2, 3));
    EXPECT_FALSE(ColorSampling::samplePixelColor(image, 2, 0, 2, 1));
    EXPECT_FALSE(ColorSampling::samplePixelColor(image, std::nan(""), 0, 2, 1));
}
