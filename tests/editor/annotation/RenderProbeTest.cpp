// Pixel probes of the output renderer and the live canvas.
#include "editor/AnnotationCanvas.h"
#include "editor/AnnotationGeometry.h"
#include "editor/AnnotationPalette.h"
#include "editor/AnnotationRenderer.h"
#include "editor/Mosaic.h"

#include <QPainter>
#include <QRandomGenerator>
#include <gtest/gtest.h>

namespace {

// A flat white input, so any ink the renderer adds shows up as non-white.
QImage white(int w, int h)
{
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    return img;
}

// Seeded noise, so mosaic output can be compared exactly with a recomputed mosaicImage.
QImage noise(int w, int h)
{
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    QRandomGenerator rng(11);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb(rng.bounded(256), rng.bounded(256), rng.bounded(256)));
    return img;
}

Annotation make(AnnotationTool tool, QPointF start, QPointF end)
{
    Annotation a;
    a.tool = tool;
    a.start = start;
    a.end = end;
    return a;
}

// A little slack below 255 lets faint anti-aliasing count as white.
bool isWhite(QRgb c) { return qRed(c) > 250 && qGreen(c) > 250 && qBlue(c) > 250; }

// Colour of `c` at `alpha` composited over white.
QColor overWhite(const QColor &c, double alpha)
{
    auto mix = [alpha](int v) { return int(std::lround(v * alpha + 255 * (1 - alpha))); };
    return QColor(mix(c.red()), mix(c.green()), mix(c.blue()));
}

// Each channel is compared separately; the default tolerance of 3 allows for rounding in blending.
void expectColorNear(QRgb got, const QColor &want, int tolerance = 3)
{
    EXPECT_NEAR(qRed(got), want.red(), tolerance);
    EXPECT_NEAR(qGreen(got), want.green(), tolerance);
    EXPECT_NEAR(qBlue(got), want.blue(), tolerance);
}

// Tests on this fixture run once at scale 1 and once at scale 2, so every expected pixel is
// written in multiples of s.
class AtScale : public ::testing::TestWithParam<int> {};

} // namespace

TEST(Renderer, ArrowMapsFromSelectionPointsToPixels)
{
    // Selection origin (100, 50), scale 2: (110, 60)-(210, 60) runs from pixel (20, 20) to (220, 20).
    const QRectF selection(100, 50, 150, 50);
    Annotation a = make(AnnotationTool::line, QPointF(110, 60), QPointF(210, 60));
    // At scale 2 a thickness of 3 covers 6 pixels, 3 on each side of y = 20.
    a.style.thickness = 3;
    const QImage out = renderAnnotations(white(300, 100), {a}, selection, 2);
    // An annotation with default style is drawn in palette colour 0.
    const QColor red = annotationColor(0);
    // Point (160, 60) minus the origin (100, 50), times 2, lands on pixel (120, 20), well along
    // the line.
    expectColorNear(out.pixel(120, 20), red);
    expectColorNear(out.pixel(219, 20), red);
    // 10 pixels below the line is past its 3-pixel half-width.
    EXPECT_TRUE(isWhite(out.pixel(120, 30)));
    // 10 pixels past the end at x = 220, so line ends do not stretch far beyond the end point.
    EXPECT_TRUE(isWhite(out.pixel(230, 20)));
    EXPECT_TRUE(isWhite(out.pixel(10, 20)));
}

TEST_P(AtScale, RectangleCornerRadius)
{
    const int s = GetParam();
    Annotation r = make(AnnotationTool::rect, QPointF(10, 10), QPointF(50, 50));
    r.style.shapeVariant = ShapeVariant::fill;
    r.style.cornerRadius = 8;
    const QImage out = renderAnnotations(white(60 * s, 60 * s), {r}, QRectF(0, 0, 60, 60), s);
    // The corner pixel lies outside the arc of radius 8; 8 in along the diagonal is inside.
    EXPECT_TRUE(isWhite(out.pixel(10 * s + 1, 10 * s + 1)));
    expectColorNear(out.pixel(10 * s + 4 * s, 10 * s + 4 * s), annotationColor(0));
    // 8 points along the top edge the arc has ended, so the pixel just inside the edge is filled.
    expectColorNear(out.pixel(10 * s + 8 * s, 10 * s + 1), annotationColor(0)); // straight edge past the arc
}

TEST(Renderer, NarrowRectangleClampsEachRadiusSeparately)
{
    // 10 x 40 pixels at scale 2 with radius 8: radii 5 across and 16 along.
    Annotation r = make(AnnotationTool::rect, QPointF(10, 10), QPointF(15, 30));
    r.style.shapeVariant = ShapeVariant::fill;
    r.style.cornerRadius = 8;
    const QImage out = renderAnnotations(white(60, 80), {r}, QRectF(0, 0, 30, 40), 2);
    // 6 px down the left edge is still inside the 16-px vertical radius: outside the shape.
    EXPECT_TRUE(isWhite(out.pixel(20, 26)));
    // At the vertical middle the full width is filled.
    expectColorNear(out.pixel(20, 40), annotationColor(0));
}

TEST_P(AtScale, HighlighterWidthAndAlphaIgnoreShapeOpacity)
{
    const int s = GetParam();
    Annotation h = make(AnnotationTool::highlighter, QPointF(10, 40), QPointF(90, 40));
    h.points = {QPointF(10, 40), QPointF(50, 40), QPointF(90, 40)};
    h.style.thickness = 3;
    // This opacity is set on purpose; the expected alpha below stays 0.45, showing that the
    // highlighter ignores it.
    h.style.shapeOpacity = 0.2;
    const QImage out = renderAnnotations(white(100 * s, 80 * s), {h}, QRectF(0, 0, 100, 80), s);
    // 4 x 3 x scale wide: half-width 6s.
    const int y = 40 * s;
    // The centre line and the last row inside the 6s half-width both show colour 0 at the fixed
    // alpha 0.45 over white.
    expectColorNear(out.pixel(50 * s, y), overWhite(annotationColor(0), 0.45));
    expectColorNear(out.pixel(50 * s, y + 6 * s - 1), overWhite(annotationColor(0), 0.45));
    // One row past the half-width is untouched.
    EXPECT_TRUE(isWhite(out.pixel(50 * s, y + 6 * s + 1)));
}

TEST_P(AtScale, OnePointPenIsADot)
{
    const int s = GetParam();
    Annotation p = make(AnnotationTool::pen, QPointF(20, 20), QPointF(20, 20));
    p.points = {QPointF(20, 20)};
    p.style.thickness = 6;
    // Thickness 6 gives a dot of radius 3s around (20s, 20s).
    const QImage out = renderAnnotations(white(40 * s, 40 * s), {p}, QRectF(0, 0, 40, 40), s);
    expectColorNear(out.pixel(20 * s, 20 * s), annotationColor(0));
    expectColorNear(out.pixel(20 * s + s, 20 * s), annotationColor(0));
    // One pixel past the radius to the right is white.
    EXPECT_TRUE(isWhite(out.pixel(20 * s + 3 * s + 1, 20 * s)));
    // (2s+1, 2s+1) is about 2.83s + 1.4 from the centre, beyond the radius 3s but inside a square
    // of half-side 3s, so a white pixel here proves the dot is round.
    EXPECT_TRUE(isWhite(out.pixel(20 * s + 2 * s + 1, 20 * s + 2 * s + 1))) << "round, not square";

    p.points.clear();
    const QImage none = renderAnnotations(white(40, 40), {p}, QRectF(0, 0, 40, 40), 1);
    // With no points nothing is drawn, and the output equals the untouched white input.
    EXPECT_EQ(none, white(40, 40).convertToFormat(QImage::Format_ARGB32_Premultiplied));
}

TEST_P(AtScale, TextPlateExtendsFiveAcrossTwoDown)
{
    const int s = GetParam();
    Annotation t = make(AnnotationTool::text, QPointF(30, 30), QPointF(30, 30));
    t.text = QStringLiteral("Plate 文字");
    t.style.textBackground = true;
    const QImage out = renderAnnotations(white(200 * s, 80 * s), {t}, QRectF(0, 0, 200, 80), s);
    const QSizeF size = textAnnotationSize(t);
    // The plate is probed halfway down the text's measured height.
    const int midY = int((30 + size.height() / 2) * s);
    // The plate colour is the backdrop at alpha 0.72 over white.
    const QColor plate = overWhite(annotationBackdrop(), 0.72);
    // The plate's left edge is 5 points left of x = 30; the probes sit one pixel inside and one
    // outside it.
    expectColorNear(out.pixel(30 * s - 5 * s + 1, midY), plate);
    EXPECT_TRUE(isWhite(out.pixel(30 * s - 5 * s - 1, midY)));
    // The text's right edge is rounded up to a whole pixel before the 5-point margin is added.
    const int right = int(std::ceil((30 + size.width()) * s));
    expectColorNear(out.pixel(right + 5 * s - 2, midY), plate);
    EXPECT_TRUE(isWhite(out.pixel(right + 5 * s + 1, midY)));
    // The top edge is 2 points above y = 30.
    expectColorNear(out.pixel(32 * s, 30 * s - 2 * s + 1), plate);
    EXPECT_TRUE(isWhite(out.pixel(32 * s, 30 * s - 2 * s - 1)));
}

TEST(Renderer, MosaicHidesAnArrowDrawnBeforeIt)
{
    const QImage crop = noise(200, 100);
    Annotation arrow = make(AnnotationTool::arrow, QPointF(0, 50), QPointF(200, 50));
    arrow.style.thickness = 8;
    Annotation mosaic = make(AnnotationTool::mosaic, QPointF(60, 20), QPointF(140, 80));
    const QImage out = renderAnnotations(crop, {arrow, mosaic}, QRectF(0, 0, 200, 100), 1);
    // The expected block is a mosaic of the clean crop, so the renderer must sample the original
    // pixels, not the arrow painted before the mosaic.
    const auto expected = mosaicImage(crop, mosaic.style, QRectF(60, 20, 80, 60));
    ASSERT_TRUE(expected);
    // Converted so the format matches the renderer's output and the images compare equal.
    EXPECT_EQ(out.copy(60, 20, 80, 60), expected->convertToFormat(QImage::Format_ARGB32_Premultiplied));
    expectColorNear(out.pixel(30, 50), annotationColor(0)); // the arrow outside the mosaic stays
}

TEST(Renderer, BadgeAtScaleTwo)
{
    Annotation b = make(AnnotationTool::badge, QPointF(40, 40), QPointF(40, 40));
    b.text = QStringLiteral("1");
    b.label = QStringLiteral("Label");
    // Scale 2 puts the badge centre (40, 40) at pixel (80, 80).
    const QImage out = renderAnnotations(white(300, 160), {b}, QRectF(0, 0, 150, 80), 2);
    // Disc of 48 px centred on (80, 80): its edge at 80 +- 24.
    expectColorNear(out.pixel(80 - 22, 80), annotationColor(0));
    EXPECT_TRUE(isWhite(out.pixel(80 - 26, 80)));
    // The label starts 35.2 px right of the centre: nothing before it.
    for (int x = 80 + 25; x < 80 + 35; ++x)
        EXPECT_TRUE(isWhite(out.pixel(x, 80))) << x;
    // Some non-white pixel must show up in a 45-pixel-wide band after the gap, in rows 70 to 89;
    // that is the label.
    bool ink = false;
    for (int x = 80 + 35; x < 80 + 80 && !ink; ++x)
        for (int y = 70; y < 90; ++y)
            ink = ink || !isWhite(out.pixel(x, y));
    EXPECT_TRUE(ink);
}

TEST(Renderer, ShapeOpacityAppliesToArrowsLinesAndShapes)
{
    Annotation line = make(AnnotationTool::line, QPointF(10, 10), QPointF(90, 10));
    line.style.thickness = 6;
    line.style.shapeOpacity = 0.4;
    Annotation rect = make(AnnotationTool::rect, QPointF(10, 30), QPointF(90, 60));
    rect.style = line.style;
    rect.style.shapeVariant = ShapeVariant::fill;
    const QImage out = renderAnnotations(white(100, 70), {line, rect}, QRectF(0, 0, 100, 70), 1);
    // Both the line and the filled rectangle show colour 0 at alpha 0.4 over white.
    expectColorNear(out.pixel(50, 10), overWhite(annotationColor(0), 0.4));
    expectColorNear(out.pixel(50, 45), overWhite(annotationColor(0), 0.4));
}

// Each AtScale test runs at scales 1 and 2.
INSTANTIATE_TEST_SUITE_P(Scales, AtScale, ::testing::Values(1, 2));

TEST(Canvas, MatchesTheOutputInsideTheSelection)
{
    // A frozen display of 400 x 300 points at scale 1; the selection cuts out (40, 30, 300, 200).
    const QImage display = noise(400, 300);
    // The selection is in display points; its top-left becomes the output's origin.
    const QRectF selection(40, 30, 300, 200);
    QList<Annotation> list;
    Annotation arrow = make(AnnotationTool::arrow, QPointF(60, 60), QPointF(250, 120));
    arrow.style.shapeOpacity = 0.5;
    list << arrow;
    Annotation curved = make(AnnotationTool::arrow, QPointF(60, 200), QPointF(300, 150));
    curved.style.arrowVariant = ArrowVariant::curved;
    curved.style.colorIndex = 2;
    list << curved;
    Annotation dashedLine = make(AnnotationTool::line, QPointF(80, 90), QPointF(320, 90));
    dashedLine.style.arrowVariant = ArrowVariant::dashed;
    list << dashedLine;
    Annotation rect = make(AnnotationTool::rect, QPointF(100, 100), QPointF(200, 180));
    rect.style.shapeVariant = ShapeVariant::dashed;
    rect.rotation = 0.3;
    list << rect;
    Annotation pen = make(AnnotationTool::pen, QPointF(0, 0), QPointF(0, 0));
    pen.points = {QPointF(50, 50), QPointF(90, 70), QPointF(130, 60), QPointF(200, 90)};
    list << pen;
    Annotation text = make(AnnotationTool::text, QPointF(210, 180), QPointF(210, 180));
    text.text = QStringLiteral("Canvas 一致");
    text.style.textBackground = true;
    list << text;
    Annotation badge = make(AnnotationTool::badge, QPointF(300, 60), QPointF(300, 60));
    badge.text = QStringLiteral("2");
    badge.label = QStringLiteral("x");
    list << badge;
    // A mosaic over part of the arrows checks that both paths sample the same base pixels.
    list << make(AnnotationTool::mosaic, QPointF(220, 40), QPointF(300, 100));
    Annotation partly = make(AnnotationTool::ellipse, QPointF(10, 10), QPointF(120, 90)); // crosses the selection edge
    list << partly;

    QImage canvas = display.copy();
    {
        QPainter p(&canvas);
        MosaicPreviewCache cache;
        CanvasInputs in;
        in.baseImage = &display;
        in.cache = &cache;
        // The canvas draws on the full display with the selection given; the output renders the
        // crop alone. Both must give the same pixels.
        drawCanvasAnnotations(p, selection, list, std::nullopt, in);
    }
    const QImage crop = display.copy(selection.toRect());
    const QImage output = renderAnnotations(crop, list, selection, 1);
    // Exact equality: the live canvas and the exported image must not differ by even one step of
    // rounding.
    EXPECT_EQ(canvas.copy(selection.toRect()), output);
    // And nothing was drawn outside the selection.
    EXPECT_EQ(canvas.copy(0, 0, 40, 300), display.copy(0, 0, 40, 300));
}

TEST(Canvas, LayeredFramesMatchDirectDrawingAndFollowChanges)
{
    // The overlay blits each annotation from its own layer; that must look
    // like drawing it directly, at scale 2, also after an annotation moves.
    QList<Annotation> list;
    Annotation arrow = make(AnnotationTool::arrow, QPointF(20.3, 30.7), QPointF(180.2, 90.1));
    arrow.style.shapeOpacity = 0.6;
    list << arrow;
    Annotation curved = make(AnnotationTool::line, QPointF(20, 150), QPointF(200, 120));
    curved.style.arrowVariant = ArrowVariant::curved;
    list << curved;
    Annotation rect = make(AnnotationTool::ellipse, QPointF(60, 40), QPointF(140, 110));
    rect.rotation = 0.7;
    list << rect;
    // A highlighter uses only its points, so start and end are left empty.
    Annotation hl = make(AnnotationTool::highlighter, {}, {});
    hl.points = {QPointF(10, 10), QPointF(80, 60), QPointF(150, 20)};
    list << hl;
    Annotation text = make(AnnotationTool::text, QPointF(100, 150), QPointF(100, 150));
    text.text = QStringLiteral("层 layer");
    text.style.textBackground = true;
    list << text;

    // 440 x 400 pixels at ratio 2 gives a 220 x 200-point canvas matching the rectangle passed
    // below. A null layers pointer draws every annotation directly.
    auto frame = [&](AnnotationLayerCache *layers) {
        QImage img(440, 400, QImage::Format_ARGB32_Premultiplied);
        img.setDevicePixelRatio(2);
        img.fill(Qt::white);
        QPainter p(&img);
        CanvasInputs in;
        in.layers = layers;
        drawCanvasAnnotations(p, QRectF(0, 0, 220, 200), list, std::nullopt, in);
        return img;
    };
    // Largest difference in any channel of any pixel; up to 2 is allowed for rounding when a layer
    // is blitted.
    auto maxDifference = [](const QImage &a, const QImage &b) {
        int worst = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x) {
                const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
                worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                  std::abs(qBlue(p) - qBlue(q))});
            }
        return worst;
    };
    AnnotationLayerCache layers;
    EXPECT_LE(maxDifference(frame(&layers), frame(nullptr)), 2);
    // Every annotation except the single text gets a layer.
    EXPECT_EQ(layers.layers.size(), list.size() - 1) << "text is drawn in place";
    // Changing the arrow's geometry must make its layer be redrawn; a stale layer would show the
    // old arrow and exceed the tolerance.
    list[0].end += QPointF(15, 20);
    EXPECT_LE(maxDifference(frame(&layers), frame(nullptr)), 2) << "a moved annotation is drawn anew";
    list.removeFirst();
    frame(&layers);
    // After the first annotation is removed, the next frame drops its layer, leaving one layer per
    // remaining non-text annotation.
    EXPECT_EQ(layers.layers.size(), list.size() - 1) << "layers of removed annotations are dropped";
}

TEST(Canvas, HidesTheLabelOfTheBadgeBeingEdited)
{
    Annotation badge = make(AnnotationTool::badge, QPointF(30, 30), QPointF(30, 30));
    badge.text = QStringLiteral("1");
    badge.label = QStringLiteral("Label text");
    auto paint = [&](bool editing) {
        QImage img = white(200, 60);
        QPainter p(&img);
        CanvasInputs in;
        // The callback hides the label only for this badge's id, and only in the editing frame.
        in.isEditingLabel = [&](const Annotation &a) { return editing && a.id == badge.id; };
        drawLiveAnnotation(p, badge, true, in);
        return img;
    };
    const QImage shown = paint(false), hidden = paint(true);
    int shownInk = 0, hiddenInk = 0;
    // Columns from x = 50 lie to the right of the disc centred at x = 30, where only the label can
    // leave ink.
    for (int x = 50; x < 200; ++x)
        for (int y = 0; y < 60; ++y) {
            shownInk += !isWhite(shown.pixel(x, y));
            hiddenInk += !isWhite(hidden.pixel(x, y));
        }
    EXPECT_GT(shownInk, 20);
    // While the label is being edited, none of it is painted.
    EXPECT_EQ(hiddenInk, 0);
    EXPECT_EQ(shown.pixel(30, 30), hidden.pixel(30, 30)) << "the disc stays";
}
