// Where the chrome of a scrolling capture stands, and the rule that none of
// its pixels ever lies in the stream's rectangle.
#include "core/RegionStream.h"
#include "scroll/ScrollChromeLayout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace ScrollChromeLayout;

namespace {
const QSizeF screen(1920, 1080);
const QSize hud(570, 47);
} // namespace

TEST(ScrollChromeLayout, HeadsUpPanelBelowAboveOrInside)
{
    struct Row {
        const char *name;
        QRectF region;
        QRect visible;
        bool inside;
        QRectF stream;
    };
    const Row rows[] = {
        {"below", {100, 100, 600, 500}, {115, 620, 570, 47}, false, {100, 100, 600, 500}},
        {"above: the screen ends first", {100, 500, 600, 540}, {115, 433, 570, 47}, false, {100, 500, 600, 540}},
        {"inside: room neither below nor above", {100, 30, 600, 1040}, {115, 1015, 570, 47}, true,
         {100, 30, 600, 979}},
        {"kept off the left edge", {0, 100, 100, 100}, {8, 220, 570, 47}, false, {0, 100, 100, 100}},
        {"kept off the right edge", {1820, 100, 100, 100}, {1342, 220, 570, 47}, false, {1820, 100, 100, 100}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        const HudPlacement p = placeHud(r.region, screen, hud);
        EXPECT_EQ(p.visible, r.visible);
        EXPECT_EQ(p.inside, r.inside);
        EXPECT_EQ(p.streamRegion, r.stream);
        EXPECT_FALSE(p.visible.intersects(p.streamRegion.toAlignedRect()));
    }
}

TEST(ScrollChromeLayout, PreviewRightLeftOrHidden)
{
    struct Row {
        const char *name;
        QRectF region;
        std::optional<QRect> visible;
        int height;
    };
    const Row rows[] = {
        {"right of the region", {100, 100, 600, 500}, QRect(712, 100, 168, 500), 500},
        {"left when the right edge is near", {1500, 100, 420, 300}, QRect(1320, 100, 168, 300), 300},
        {"hidden when only the region is left", {0, 0, 1920, 1080}, std::nullopt, 1064},
        {"220 high at least", {100, 100, 300, 100}, QRect(412, 100, 168, 220), 220},
        {"no taller than the screen less 16", {100, 0, 300, 1080}, QRect(412, 8, 168, 1064), 1064},
        {"kept above the screen's bottom", {100, 1000, 300, 70}, QRect(412, 852, 168, 220), 220},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        const QRect cutout = streamCutout(regionStreamPixels(r.region, 1.0), 1.0);
        const PreviewPlacement p = placePreview(r.region, screen, cutout);
        EXPECT_EQ(p.visible, r.visible);
        EXPECT_EQ(p.panelHeight, r.height);
    }
}

// Whatever the region and the scale, every pixel a chrome window covers
// (after Qt scales its shape to device pixels, rounding either way) lies
// outside the pixels the stream reads.
TEST(ScrollChromeLayout, NoChromePixelTouchesTheStream)
{
    std::mt19937 rng(7);
    for (double scale : {1.0, 1.25, 2.0}) {
        const QSizeF points(1920 / scale, 1080 / scale);
        for (int i = 0; i < 300; ++i) {
            std::uniform_real_distribution<double> xs(0, points.width() - 60), ys(0, points.height() - 60);
            const double x = std::round(xs(rng) * 4) / 4, y = std::round(ys(rng) * 4) / 4;
            std::uniform_real_distribution<double> ws(40, points.width() - x), hs(40, points.height() - y);
            const QRectF region(x, y, std::round(ws(rng) * 4) / 4, std::round(hs(rng) * 4) / 4);
            const HudPlacement h = placeHud(region, points, hud);
            const QRect stream = regionStreamPixels(h.streamRegion, scale);
            const QRect cutout = streamCutout(stream, scale);
            const PreviewPlacement p = placePreview(region, points, cutout);
            QList<QRect> windows = {borderFrame(cutout), h.visible, h.visible.marginsAdded(QMargins(40, 40, 40, 40))};
            if (p.visible)
                windows << *p.visible << p.visible->marginsAdded(QMargins(40, 40, 40, 40));
            for (const QRect &geometry : windows) {
                const QRegion shape = chromeMask(geometry, cutout).translated(geometry.topLeft());
                for (const QRect &r : shape) {
                    const QRect outward(QPoint(int(std::floor(r.x() * scale)), int(std::floor(r.y() * scale))),
                                        QPoint(int(std::ceil((r.x() + r.width()) * scale)) - 1,
                                               int(std::ceil((r.y() + r.height()) * scale)) - 1));
                    ASSERT_FALSE(outward.intersects(stream))
                        << "scale " << scale << " region " << region.x() << "," << region.y() << " "
                        << region.width() << "x" << region.height();
                }
            }
            // The border ring hugs the stream: it is no more than its width
            // plus the one-point guard away.
            EXPECT_LE(stream.x() / scale - borderFrame(cutout).x(), borderWidth + 2);
        }
    }
}
