/*
 * Table-driven checks of the overlay's hit testing. Each test builds an Annotation with make and
 * asks hitTest, isOnHandle, corner, rotationHandlePoint, distanceToSegment or annotationAt about
 * chosen points, then compares the answer with the expected one. The cases fix the reach per tool:
 * a band just under 12 around unfilled shapes, a band set by thickness for strokes, a half-open
 * inside for mosaics, a disc plus margin for badges and small margins around text. Rotated shapes
 * are checked in screen coordinates, and corner is checked only after unrotatedPoint.
 */
#include "editor/AnnotationGeometry.h"
#include "editor/OverlayHitTest.h"

#include <gtest/gtest.h>
#include <numbers>

using namespace HitTest;

namespace {

// Sets only the tool and both end points. Style, rotation, points, text and label keep
// Annotation's defaults, so every case below that sets nothing else is testing default thickness
// and variant.
Annotation make(AnnotationTool tool, QPointF start, QPointF end)
{
    Annotation a;
    a.tool = tool;
    a.start = start;
    a.end = end;
    return a;
}

// One probe: a label printed on failure, the point to test, and whether hitTest should report a
// hit there.
struct HitCase {
    const char *what;
    QPointF p;
    bool hit;
};

// Uses EXPECT rather than ASSERT, so every row of a table is checked and reported even after an
// earlier row fails.
void runTable(const Annotation &a, std::initializer_list<HitCase> cases)
{
    for (const HitCase &c : cases)
        EXPECT_EQ(hitTest(a, c.p), c.hit) << c.what << " at " << c.p.x() << "," << c.p.y();
}

} // namespace

TEST(HitTest, UnfilledRectangleIsHitInABandAroundItsEdges)
{
    const Annotation r = make(AnnotationTool::rect, QPointF(100, 100), QPointF(300, 300));
    // The centre misses because only the outline counts. 10 inside and 10 outside the left edge at
    // x = 100 both hit, while 13 outside and 13 inside the top edge miss, so the band reaches the
    // same distance on both sides and stays under 13.
    runTable(r, {{"centre", {200, 200}, false},
                 {"10 inside left edge", {110, 200}, true},
                 {"10 outside left edge", {90, 200}, true},
                 {"13 outside left edge", {87, 200}, false},
                 {"13 inside top edge", {200, 113}, false}});
}

TEST(HitTest, FilledRectangleIsHitInsideAndUpTo12Outside)
{
    Annotation r = make(AnnotationTool::rect, QPointF(100, 100), QPointF(300, 300));
    r.style.shapeVariant = ShapeVariant::fill;
    // The fill makes the whole interior hit. The outer band is half-open: x = 311.9 (11.9 past the
    // right edge at 300) hits, but x = 312 (exactly 12) does not.
    runTable(r, {{"centre", {200, 200}, true}, {"11.9 outside", {311.9, 200}, true}, {"12 outside right", {312, 200}, false}});
}

TEST(HitTest, SmallRectangleIsHitEverywhereNearIt)
{
    const Annotation r = make(AnnotationTool::rect, QPointF(0, 0), QPointF(20, 20));
    // In a 20 x 20 box the bands of opposite edges overlap, so the centre, 10 from every edge,
    // hits even though the box is unfilled. (-11, -11) is 11 from two edges and hits; (-13, 10) is
    // past the band.
    runTable(r, {{"centre", {10, 10}, true}, {"corner area", {-11, -11}, true}, {"beyond", {-13, 10}, false}});
}

TEST(HitTest, EllipseUsesTheRectangularBand)
{
    const Annotation e = make(AnnotationTool::ellipse, QPointF(100, 100), QPointF(300, 300));
    // (103, 103) lies outside the inscribed ellipse but only 3 from the box's left and top edges,
    // so it hits. This fixes that ellipses use the band of their bounding box, not the curve.
    runTable(e, {{"outside the ellipse near the box corner", {103, 103}, true}, {"centre", {200, 200}, false}});
}

TEST(HitTest, QuarterTurnedRectangleIsHitAndGrabbedWhereItIsDrawn)
{
    // 200 x 40 box centred on (200, 200), turned a quarter: it now stands 40 wide, 200 high.
    Annotation r = make(AnnotationTool::rect, QPointF(100, 180), QPointF(300, 220));
    // Rotation is in radians about the box centre.
    r.rotation = std::numbers::pi / 2;
    // The turned box spans x 180..220 and y 100..300, so y = 105 is 5 inside its top end.
    EXPECT_TRUE(hitTest(r, QPointF(200, 105)));  // near the rotated top end
    EXPECT_FALSE(hitTest(r, QPointF(105, 200))); // where the unrotated left end was
    // Rotated corners: the unrotated top-left (100,180) is now at (220, 100).
    EXPECT_TRUE(isOnHandle(r, QPointF(220, 100)));
    // corner works in unrotated box coordinates, so a screen point must first go through
    // unrotatedPoint. (220, 100) maps back to (100, 180), the box's top-left.
    EXPECT_EQ(corner(unrotatedPoint(QPointF(220, 100), r), r.box()), Corner::topLeft);
    // Rotation handle: 20 beyond the rotated top edge (which now faces +x).
    const QPointF h = rotationHandlePoint(r);
    // Unrotated, the handle sits 20 above the top edge's midpoint, at (200, 160), which is offset
    // (0, -40) from the centre. A quarter turn carries that offset to (40, 0), giving (240, 200).
    EXPECT_NEAR(h.x(), 240, 1e-9);
    EXPECT_NEAR(h.y(), 200, 1e-9);
    EXPECT_TRUE(isOnHandle(r, QPointF(245, 205)));
}

TEST(HitTest, LinesAndStrokesUseThicknessTolerance)
{
    Annotation arrow = make(AnnotationTool::arrow, QPointF(0, 0), QPointF(100, 0));
    // With default style, 12 off the shaft hits and 13 misses. The tip at (100, 0) is 11 from
    // (111, 0), so the reach counts distance to the segment, not only across it.
    runTable(arrow, {{"12 off", {50, 12}, true}, {"13 off", {50, 13}, false}, {"past the tip", {111, 0}, true}});

    Annotation pen = make(AnnotationTool::pen, QPointF(0, 0), QPointF(100, 0));
    pen.points = {QPointF(0, 0)};
    // One point makes no segment, so even the point itself misses.
    EXPECT_FALSE(hitTest(pen, QPointF(0, 0))) << "a single-point stroke is never hit";
    pen.points = {QPointF(0, 0), QPointF(50, 0), QPointF(100, 0)};
    pen.style.thickness = 20;
    // At thickness 20 the reach is 20: 20 off hits, 21 misses.
    runTable(pen, {{"20 off", {70, 20}, true}, {"21 off", {70, 21}, false}});

    Annotation hl = pen;
    hl.tool = AnnotationTool::highlighter;
    hl.style.thickness = 8;
    // At thickness 8 the highlighter reaches 16, twice its thickness: 16 off hits and 17 misses.
    runTable(hl, {{"16 off", {70, 16}, true}, {"17 off", {70, 17}, false}});
}

TEST(HitTest, MosaicIsHitStrictlyInsideAndHasCornersButNoRotationHandle)
{
    const Annotation m = make(AnnotationTool::mosaic, QPointF(10, 10), QPointF(60, 40));
    // The inside is half-open: the left edge x = 10 hits, but the right edge x = 60 and the bottom
    // edge y = 40 miss. There is no outer band, since (5, 20) misses.
    runTable(m, {{"inside", {30, 30}, true}, {"left edge", {10, 20}, true}, {"right edge", {60, 20}, false},
                 {"bottom edge", {20, 40}, false}, {"outside", {5, 20}, false}});
    // (61, 41) is 1 past the bottom-right corner (60, 40) and still grabs that corner's handle.
    EXPECT_TRUE(isOnHandle(m, QPointF(61, 41)));
    EXPECT_FALSE(isOnHandle(m, rotationHandlePoint(m)));
}

TEST(HitTest, BadgeDiscAndLabel)
{
    Annotation b = make(AnnotationTool::badge, QPointF(100, 100), QPointF(100, 100));
    // The badge centred at (100, 100) hits at 18 and misses at 18.5, the disc's edge plus 6 as the
    // row label says. With no label there is nothing to hit at x = 130.
    runTable(b, {{"on the disc edge + 6", {118, 100}, true}, {"beyond", {118.5, 100}, false},
                 {"where a label would be", {130, 100}, false}});
    b.label = QStringLiteral("说明文字");
    // Once any label is set, the area to the right of the disc becomes hittable.
    EXPECT_TRUE(hitTest(b, QPointF(130, 100)));
}

TEST(HitTest, TextBoxWithMargins)
{
    Annotation t = make(AnnotationTool::text, QPointF(50, 50), QPointF(50, 50));
    t.text = QStringLiteral("Hello");
    const QSizeF size = textAnnotationSize(t);
    // From the text origin (50, 50), the left margin reaches 4 but not 6 and the top margin
    // reaches 1 but not 3. The right-edge probe uses the measured width from textAnnotationSize,
    // so it does not depend on the font.
    runTable(t, {{"inside", {52, 55}, true}, {"4 left", {46, 55}, true}, {"6 left", {44, 55}, false},
                 {"1 above", {55, 49}, true}, {"3 above", {55, 47}, false},
                 {"right margin", {50 + size.width() + 4, 55}, true}});
}

TEST(HitTest, CornersAndHandles)
{
    // 20 wide: near the top edge's midpoint both top corners qualify; topLeft wins.
    EXPECT_EQ(corner(QPointF(10, 1), QRectF(0, 0, 20, 40)), Corner::topLeft);
    // (112, -12) is 12 right of and 12 above the top-right corner (100, 0) and still counts.
    EXPECT_EQ(corner(QPointF(112, -12), QRectF(0, 0, 100, 100)), Corner::topRight);
    // 12 in from the right and 12 below the bottom, near (100, 100).
    EXPECT_EQ(corner(QPointF(88, 112), QRectF(0, 0, 100, 100)), Corner::bottomRight);
    // One more step in x, to 13 past the corner, leaves every corner's reach, so corner returns an
    // empty result.
    EXPECT_FALSE(corner(QPointF(113, -12), QRectF(0, 0, 100, 100)));

    const Annotation arrow = make(AnnotationTool::arrow, QPointF(0, 0), QPointF(100, 0));
    // Arrows are grabbed at their end points, here 12 off the end (100, 0); the shaft's midpoint
    // is no handle.
    EXPECT_TRUE(isOnHandle(arrow, QPointF(100, 12)));
    EXPECT_FALSE(isOnHandle(arrow, QPointF(50, 0)));
    const Annotation pen = make(AnnotationTool::pen, QPointF(0, 0), QPointF(100, 0));
    // Pen strokes have no handles, not even at their start.
    EXPECT_FALSE(isOnHandle(pen, QPointF(0, 0)));

    // A zero-length segment gives the distance to its single point.
    EXPECT_DOUBLE_EQ(distanceToSegment(QPointF(5, 5), QPointF(0, 0), QPointF(0, 0)), std::hypot(5, 5));
    // (-3, 4) lies before the segment's start, so the distance is to (0, 0): hypot(3, 4) = 5.
    EXPECT_DOUBLE_EQ(distanceToSegment(QPointF(-3, 4), QPointF(0, 0), QPointF(10, 0)), 5);
}

TEST(HitTest, TopmostAnnotationWins)
{
    // Two overlapping mosaics; the later one in the list is on top.
    QList<Annotation> list{make(AnnotationTool::mosaic, QPointF(0, 0), QPointF(100, 100)),
                           make(AnnotationTool::mosaic, QPointF(50, 50), QPointF(150, 150))};
    // (60, 60) lies in both, and the higher index, 1, wins.
    EXPECT_EQ(annotationAt(list, QPointF(60, 60)), 1);
    EXPECT_EQ(annotationAt(list, QPointF(10, 10)), 0);
    // A point inside no annotation gives an empty result.
    EXPECT_FALSE(annotationAt(list, QPointF(200, 200)));
}
