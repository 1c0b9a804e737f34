// The watermark renderer: positions and margins at scale 1 and 2, the tiled
// grid, what does not change the output, colours and the clamps.
#include "DecorTestSupport.h"
#include "decor/DecorText.h"
#include "decor/WatermarkRenderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace decortest;

namespace {

QImage white(int w, int h)
{
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    return img;
}

WatermarkModel mark(WatermarkPosition position, const QString &text = QStringLiteral("WM 水印"))
{
    WatermarkModel w;
    w.name = QStringLiteral("t");
    w.text = text;
    w.position = position;
    w.opacity = 1;
    w.colorHex = QStringLiteral("#000000");
    return w;
}

// Bounding box of the pixels darker than the background.
QRect inkBox(const QImage &img)
{
    QRect box;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qGray(img.pixel(x, y)) < 200)
                box |= QRect(x, y, 1, 1);
    return box;
}

} // namespace

TEST(WatermarkRenderer, OriginsAndMargins)
{
    const QSizeF image(800, 600), text(100, 20);
    const struct
    {
        WatermarkPosition position;
        double scale;
        QPointF origin;
    } rows[] = {
        {WatermarkPosition::topLeft, 1, {11.2, 11.2}},
        {WatermarkPosition::topRight, 1, {800 - 11.2 - 100, 11.2}},
        {WatermarkPosition::bottomLeft, 2, {22.4, 600 - 22.4 - 20}},
        {WatermarkPosition::bottomRight, 2, {800 - 22.4 - 100, 600 - 22.4 - 20}},
        {WatermarkPosition::center, 2, {350, 290}},
    };
    for (const auto &row : rows) {
        const QPointF o = watermarkTextOrigin(row.position, image, text, row.scale);
        EXPECT_NEAR(o.x(), row.origin.x(), 1e-9) << rawValue(row.position).toStdString();
        EXPECT_NEAR(o.y(), row.origin.y(), 1e-9) << rawValue(row.position).toStdString();
    }
}

TEST(WatermarkRenderer, DrawnInsideItsBoxAtEachPosition)
{
    for (double scale : {1.0, 2.0}) {
        const DecorText label(QStringLiteral("WM 水印"), decorFont(14 * scale, QFont::Medium));
        const QSizeF size(label.naturalWidth(), label.height());
        for (WatermarkPosition position : {WatermarkPosition::topLeft, WatermarkPosition::topRight,
                                           WatermarkPosition::bottomLeft, WatermarkPosition::bottomRight,
                                           WatermarkPosition::center}) {
            const auto out = renderWatermarkImage(white(600, 400), mark(position), scale);
            ASSERT_TRUE(out);
            EXPECT_EQ(out->size(), QSize(600, 400));
            const QRectF box(watermarkTextOrigin(position, QSizeF(600, 400), size, scale), size);
            const QRect ink = inkBox(*out);
            ASSERT_FALSE(ink.isEmpty());
            EXPECT_TRUE(box.adjusted(-1, -1, 1, 1).contains(QRectF(ink))) << rawValue(position).toStdString() << scale;
            // The ink fills most of its box: the font is 14 × scale pixels.
            EXPECT_GT(ink.width(), size.width() * 0.8);
            EXPECT_GT(ink.height(), 14 * scale * 0.6);
        }
    }
}

TEST(WatermarkRenderer, TiledInkCoversEveryQuadrantRisingRightwards)
{
    const auto out = renderWatermarkImage(white(800, 600), mark(WatermarkPosition::tiled, QStringLiteral("WWWWWWWW")), 1);
    ASSERT_TRUE(out);
    int quadrant[4] = {};
    // Structure tensor of the brightness: its gradients stand across the lines of text.
    double jxx = 0, jyy = 0, jxy = 0;
    for (int y = 1; y < 599; ++y)
        for (int x = 1; x < 799; ++x) {
            if (qGray(out->pixel(x, y)) < 128)
                ++quadrant[(x >= 400) + 2 * (y >= 300)];
        }
    // Blur away the letters so the rows of text remain as bands.
    const QImage bands = out->scaled(100, 75, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                             .scaled(800, 600, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    for (int y = 1; y < 599; ++y)
        for (int x = 1; x < 799; ++x) {
            const double gx = qGray(bands.pixel(x + 1, y)) - qGray(bands.pixel(x - 1, y));
            const double gy = qGray(bands.pixel(x, y + 1)) - qGray(bands.pixel(x, y - 1));
            jxx += gx * gx, jyy += gy * gy, jxy += gx * gy;
        }
    for (int q : quadrant)
        EXPECT_GT(q, 100);
    // Direction of the lines (perpendicular to the dominant gradient), in
    // degrees, y down: negative means rising to the right.
    const double gradient = 0.5 * std::atan2(2 * jxy, jxx - jyy) * 180 / M_PI;
    const double line = gradient > 0 ? gradient - 90 : gradient + 90;
    EXPECT_NEAR(line, -22, 8);
}

TEST(WatermarkRenderer, CapturesOfAnyPixelRatioGetTheSameInkInPixels)
{
    // Delayed captures, history edits and opened files carry the screen's
    // ratio; the watermark is laid out in the image's pixels all the same.
    const QList<WatermarkPosition> positions{WatermarkPosition::topLeft,    WatermarkPosition::topRight,
                                             WatermarkPosition::bottomLeft, WatermarkPosition::bottomRight,
                                             WatermarkPosition::center,     WatermarkPosition::tiled};
    for (WatermarkPosition position : positions) {
        const QImage reference = renderWatermarkImage(white(640, 400), mark(position), 2).value();
        const QRect referenceInk = inkBox(reference);
        ASSERT_FALSE(referenceInk.isEmpty()) << rawValue(position).toStdString();
        for (double ratio : {1.25, 2.0}) {
            QImage capture = white(640, 400);
            capture.setDevicePixelRatio(ratio);
            QImage out = renderWatermarkImage(capture, mark(position), 2).value();
            EXPECT_EQ(out.devicePixelRatio(), ratio);
            out.setDevicePixelRatio(1);
            EXPECT_EQ(inkBox(out), referenceInk) << rawValue(position).toStdString() << " at " << ratio;
            EXPECT_TRUE(out == reference) << rawValue(position).toStdString() << " at " << ratio;
        }
    }
}

TEST(WatermarkRenderer, WhatDoesNotChangeTheOutput)
{
    const QImage capture = white(300, 200);
    WatermarkModel w = mark(WatermarkPosition::tiled);
    const QImage base = renderWatermarkImage(capture, w, 2).value();
    w.kind = WatermarkKind::enterprise;
    w.icon = QStringLiteral("lock");
    w.name = QStringLiteral("other");
    w.id = QUuid::createUuid();
    EXPECT_EQ(renderWatermarkImage(capture, w, 2).value(), base);

    w.text.clear();
    EXPECT_EQ(renderWatermarkImage(capture, w, 2).value(), capture);
}

namespace {
int darkest(const QImage &img)
{
    int v = 255;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            v = std::min(v, qGray(img.pixel(x, y)));
    return v;
}
} // namespace

TEST(WatermarkRenderer, ColoursAndOpacity)
{
    QImage black(200, 100, QImage::Format_ARGB32_Premultiplied);
    black.fill(Qt::black);
    WatermarkModel w = mark(WatermarkPosition::center, QStringLiteral("WWWW"));
    w.colorHex = QStringLiteral("#FFFFFF");
    w.opacity = 0.3;
    int brightest = 0;
    const QImage out = renderWatermarkImage(black, w, 2).value();
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x) {
            brightest = std::max(brightest, qRed(out.pixel(x, y)));
            EXPECT_EQ(qRed(out.pixel(x, y)), qBlue(out.pixel(x, y)));
        }
    EXPECT_NEAR(brightest, 77, 3);

    w.colorHex = QStringLiteral("not a colour");
    w.opacity = 1;
    EXPECT_EQ(darkest(renderWatermarkImage(white(200, 100), w, 2).value()), 0);
    w.colorHex = QStringLiteral("#FF0000");
    const QImage red = renderWatermarkImage(white(200, 100), w, 2).value();
    EXPECT_GT(darkest(red), 50); // red ink is not black
}

TEST(WatermarkRenderer, BadScalesFailAndFileNumbersAreClamped)
{
    const double huge = std::numeric_limits<double>::max();
    for (double scale : {0.0, -1.0, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()})
        EXPECT_FALSE(renderWatermarkImage(white(50, 50), mark(WatermarkPosition::center), scale)) << scale;
    EXPECT_FALSE(renderWatermarkImage(QImage(), mark(WatermarkPosition::center), 1));

    const struct
    {
        const char *what;
        double fontSize;
        double opacity;
    } rows[] = {
        {"huge font", huge, 1}, {"negative font", -10, 1}, {"huge opacity", 14, huge}, {"negative opacity", 14, -3},
    };
    for (const auto &row : rows) {
        WatermarkModel w = mark(WatermarkPosition::tiled);
        w.fontSize = row.fontSize;
        w.opacity = row.opacity;
        const auto out = renderWatermarkImage(white(120, 80), w, 2);
        ASSERT_TRUE(out) << row.what;
        EXPECT_EQ(out->size(), QSize(120, 80)) << row.what;
    }
    // Opacity below zero draws nothing visible; above one draws fully.
    WatermarkModel w = mark(WatermarkPosition::center, QStringLiteral("WW"));
    w.opacity = -3;
    EXPECT_EQ(renderWatermarkImage(white(120, 80), w, 1).value(), white(120, 80));
    w.opacity = 40;
    EXPECT_EQ(darkest(renderWatermarkImage(white(120, 80), w, 1).value()), 0);
}

TEST(WatermarkRenderer, TallCapturesGetTheirBottomCorner)
{
    const DecorText label(QStringLiteral("WM 水印"), decorFont(28, QFont::Medium));
    const QSizeF size(label.naturalWidth(), label.height());
    const auto out = renderWatermarkImage(white(400, 40000), mark(WatermarkPosition::bottomRight), 2);
    ASSERT_TRUE(out);
    const QRectF box(watermarkTextOrigin(WatermarkPosition::bottomRight, QSizeF(400, 40000), size, 2), size);
    const QRect ink = inkBox(*out);
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_TRUE(box.adjusted(-1, -1, 1, 1).contains(QRectF(ink)));
}

TEST(WatermarkRenderer, TiledTallCaptureIsCoveredToItsEnd)
{
    const auto out = renderWatermarkImage(white(300, 40000), mark(WatermarkPosition::tiled, QStringLiteral("WWWW")), 2);
    ASSERT_TRUE(out);
    // Ink in every 2000-row band, the last one included.
    for (int band = 0; band < 20; ++band) {
        bool inked = false;
        for (int y = band * 2000; y < (band + 1) * 2000 && !inked; y += 3)
            for (int x = 0; x < 300 && !inked; x += 3)
                inked = qGray(out->pixel(x, y)) < 200;
        EXPECT_TRUE(inked) << "band " << band;
    }
}
