/*
 * Checks the mosaic effect on three levels: the block-size arithmetic of pixelateSmallSize, the
 * images that mosaicImage and blur make from noisy or flat sources, and how drawLiveAnnotation
 * fills MosaicPreviewCache. The cache tests read cache.store directly and pin its key format: the
 * id in upper case without braces, the effect name, the brush size and the integer cut rectangle.
 * They also fix when an entry is added, replaced or skipped.
 */
#include "editor/AnnotationCanvas.h"
#include "editor/Mosaic.h"

#include <QPainter>
#include <QRandomGenerator>
#include <gtest/gtest.h>

namespace {

// A fixed seed gives the same pixels on every run, so equality checks and cache keys stay
// repeatable, while the noise still shows any averaging.
QImage noise(int w, int h, quint32 seed = 7)
{
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    QRandomGenerator rng(seed);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb(rng.bounded(256), rng.bounded(256), rng.bounded(256)));
    return img;
}

} // namespace

TEST(Mosaic, BlockSizesFollowTheBrush)
{
    // The size is the source size divided by the strength and rounded down: 100 / 12 = 8.33 gives
    // 8, and 50 / 12 = 4.17 gives 4.
    EXPECT_EQ(pixelateSmallSize(QSize(100, 50), 12), QSize(8, 4)); // brush 24
    // 100 / 4 = 25, and 50 / 4 = 12.5 is rounded down to 12.
    EXPECT_EQ(pixelateSmallSize(QSize(100, 50), 4), QSize(25, 12)); // brush 2 -> strength 4
    // 3 / 12 would round down to 0, but each side is kept at least 1.
    EXPECT_EQ(pixelateSmallSize(QSize(3, 3), 12), QSize(1, 1));
}

TEST(Mosaic, PixelateGivesSolidBlocks)
{
    AnnotationStyle style; // brush 24 -> blocks of 12
    const QImage src = noise(240, 120);
    // 96 x 48 holds exactly 8 x 4 blocks of 12, so no partial block sits at the right or bottom.
    const auto out = mosaicImage(src, style, QRectF(0, 0, 96, 48));
    ASSERT_TRUE(out);
    EXPECT_EQ(out->size(), QSize(96, 48));
    // 8 x 4 blocks of 12 x 12: every pixel of a block equals its corner pixel.
    for (int by = 0; by < 4; ++by)
        for (int bx = 0; bx < 8; ++bx) {
            // The block's top-left pixel is the reference; its far corner and an inner pixel must
            // match it.
            const QRgb c = out->pixel(bx * 12, by * 12);
            EXPECT_EQ(out->pixel(bx * 12 + 11, by * 12 + 11), c);
            EXPECT_EQ(out->pixel(bx * 12 + 5, by * 12 + 7), c);
        }
}

TEST(Mosaic, ClippedToTheSourceAndNothingWhenTooThin)
{
    AnnotationStyle style;
    const QImage src = noise(100, 100);
    const auto partly = mosaicImage(src, style, QRectF(80, 80, 50, 50));
    ASSERT_TRUE(partly);
    // The 50 x 50 rectangle at (80, 80) is cut to the 100 x 100 source, leaving 20 x 20.
    EXPECT_EQ(partly->size(), QSize(20, 20));
    EXPECT_FALSE(mosaicImage(src, style, QRectF(99, 10, 10, 10))) << "1 pixel wide after cutting";
    // A rectangle wholly outside the source also gives nothing.
    EXPECT_FALSE(mosaicImage(src, style, QRectF(200, 200, 10, 10)));
    // Edges are widened to whole pixels: 10.5..15.5 becomes 10..16 and 10.2..15.2 becomes 10..16,
    // so the result is 6 x 6 at (10, 10).
    EXPECT_EQ(mosaicCutRect(QSize(100, 100), QRectF(10.5, 10.2, 5, 5)), QRect(10, 10, 6, 6));
}

TEST(Mosaic, BlurKeepsFlatAreasAndBordersUndarkened)
{
    QImage flat(64, 64, QImage::Format_ARGB32_Premultiplied);
    flat.fill(qRgb(200, 100, 50));
    const auto out = blur(flat, 12);
    ASSERT_TRUE(out);
    // Corners, edges and centre of a flat image must keep their exact colour, so pixels past the
    // border do not pull the blur towards black.
    for (QPoint p : {QPoint(0, 0), QPoint(63, 0), QPoint(31, 31), QPoint(0, 63)})
        EXPECT_EQ(out->pixel(p), qRgb(200, 100, 50)) << p.x() << "," << p.y();
}

TEST(Mosaic, BlurSpreadsLikeAGaussian)
{
    // A vertical step edge: after a blur of sigma 8 the value 8 px into the
    // bright side is about Phi(1) = 84% of the step, 16 px in about 98%.
    QImage img(200, 20, QImage::Format_ARGB32_Premultiplied);
    img.fill(qRgb(0, 0, 0));
    for (int y = 0; y < 20; ++y)
        for (int x = 100; x < 200; ++x)
            img.setPixel(x, y, qRgb(255, 255, 255));
    // The second argument is the sigma of the comment above.
    const auto out = blur(img, 8);
    ASSERT_TRUE(out);
    EXPECT_NEAR(qRed(out->pixel(108, 10)) / 255.0, 0.84, 0.05);
    EXPECT_NEAR(qRed(out->pixel(116, 10)) / 255.0, 0.98, 0.03);
    // The step lies between x = 99 and x = 100. Pixel 91 is 8.5 into the dark side, mirroring
    // pixel 108 on the bright side, so it should read about 1 - 0.84.
    EXPECT_NEAR(qRed(out->pixel(91, 10)) / 255.0, 0.16, 0.05);
}

TEST(MosaicPreviewCache, CommittedMosaicsAreCachedAndReplacedWhenMoved)
{
    const QImage base = noise(400, 300);
    MosaicPreviewCache cache;
    CanvasInputs in;
    in.baseImage = &base;
    // At scale 1, the cut rectangle in the key equals the annotation's box in points.
    in.screenScale = 1;
    in.cache = &cache;

    Annotation m;
    m.tool = AnnotationTool::mosaic;
    m.start = QPointF(120, 80);
    m.end = QPointF(184, 112);
    QImage canvas(400, 300, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&canvas);
    // The third argument marks the annotation as committed; only committed mosaics go into the
    // cache.
    drawLiveAnnotation(p, m, true, in);
    ASSERT_EQ(cache.store.size(), 1);
    const QString key = cache.store.keys().first();
    // The key is built from the annotation's own box: start (120, 80) and end (184, 112) give
    // 120,80,64,32, with the default brush 24.
    EXPECT_EQ(key, m.id.toString(QUuid::WithoutBraces).toUpper() + QStringLiteral("-pixelate-24-120,80,64,32"));

    drawLiveAnnotation(p, m, true, in);
    // Drawing the same mosaic again reuses its entry and adds none.
    EXPECT_EQ(cache.store.keys(), QList<QString>{key});

    m.start += QPointF(1, 0);
    m.end += QPointF(1, 0);
    drawLiveAnnotation(p, m, true, in);
    ASSERT_EQ(cache.store.size(), 1);
    // After a 1-point move the old entry is replaced rather than kept beside the new one: the
    // store still holds one entry, now keyed at x = 121.
    EXPECT_TRUE(cache.store.keys().first().endsWith(QStringLiteral("-121,80,64,32")));

    Annotation draft = m;
    draft.id = QUuid::createUuid();
    drawLiveAnnotation(p, draft, false, in);
    EXPECT_EQ(cache.store.size(), 1) << "the draft is never cached";

    CanvasInputs none = in;
    none.baseImage = nullptr;
    Annotation other = m;
    other.id = QUuid::createUuid();
    drawLiveAnnotation(p, other, true, none);
    // Without a base image there is nothing to sample from, so drawing skips the mosaic and the
    // cache.
    EXPECT_EQ(cache.store.size(), 1) << "no frozen image: nothing drawn, nothing cached";
}

TEST(MosaicPreviewCache, RemovingEntriesLeavesTheStoreAlone)
{
    MosaicPreviewCache cache;
    cache.store.insert(QStringLiteral("A-pixelate-24-0,0,1,1"), QImage());
    cache.store.insert(QStringLiteral("A-blur-24-0,0,1,1"), QImage());
    cache.store.insert(QStringLiteral("B-blur-24-0,0,1,1"), QImage());
    // removingEntries returns a copy without the matching entries and leaves the cache itself
    // unchanged.
    const auto kept = cache.removingEntries(QStringLiteral("A-"));
    // Both keys beginning with "A-" are gone, whatever the effect, and the B entry survives.
    EXPECT_EQ(kept.keys(), QList<QString>{QStringLiteral("B-blur-24-0,0,1,1")});
    EXPECT_EQ(cache.store.size(), 3);
}
