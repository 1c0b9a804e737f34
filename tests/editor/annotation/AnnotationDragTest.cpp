#include "editor/AnnotationDrag.h"
#include "editor/AnnotationGeometry.h"

#include <gtest/gtest.h>
#include <numbers>

using namespace AnnotationDrag;
using HitTest::Corner;

namespace {
Annotation make(AnnotationTool tool, QPointF start, QPointF end)
{
    Annotation a;
    a.tool = tool;
    a.start = start;
    a.end = end;
    return a;
}
void expectNear(QPointF a, QPointF b, double eps = 1e-9)
{
    EXPECT_NEAR(a.x(), b.x(), eps);
    EXPECT_NEAR(a.y(), b.y(), eps);
}
constexpr double deg = std::numbers::pi / 180;
} // namespace

TEST(AnnotationDrag, EndpointGrabsPreferTheStart)
{
    const Annotation arrow = make(AnnotationTool::arrow, QPointF(100, 100), QPointF(300, 100));
    auto g = grabHandle(arrow, QPointF(110, 100));
    ASSERT_TRUE(g);
    EXPECT_EQ(g->kind, Grab::Kind::endpoint);
    EXPECT_TRUE(g->isStart);
    EXPECT_FALSE(grabHandle(arrow, QPointF(113, 100))) << "13 points away falls through";
    g = grabHandle(arrow, QPointF(295, 105));
    ASSERT_TRUE(g);
    EXPECT_FALSE(g->isStart);
    // Both ends within reach: the start wins.
    const Annotation tiny = make(AnnotationTool::line, QPointF(0, 0), QPointF(5, 0));
    EXPECT_TRUE(grabHandle(tiny, QPointF(3, 0))->isStart);
}

TEST(AnnotationDrag, RotationHandleBeforeCornersAndNoneForMosaics)
{
    const Annotation rect = make(AnnotationTool::rect, QPointF(100, 100), QPointF(200, 150));
    auto g = grabHandle(rect, QPointF(150, 80));
    ASSERT_TRUE(g);
    EXPECT_EQ(g->kind, Grab::Kind::rotation);
    g = grabHandle(rect, QPointF(205, 155));
    ASSERT_TRUE(g);
    EXPECT_EQ(g->kind, Grab::Kind::corner);
    EXPECT_EQ(g->corner, Corner::bottomRight);
    Annotation mosaic = rect;
    mosaic.tool = AnnotationTool::mosaic;
    EXPECT_FALSE(grabHandle(mosaic, QPointF(150, 80)));
    EXPECT_FALSE(grabHandle(make(AnnotationTool::pen, {}, {}), QPointF(0, 0)));
}

TEST(AnnotationDrag, MovingThereAndBackIsExact)
{
    Annotation pen = make(AnnotationTool::pen, QPointF(10.1, 20.3), QPointF(30.7, 40.9));
    pen.points = {QPointF(10.1, 20.3), QPointF(17.3, 33.3), QPointF(30.7, 40.9)};
    // A drag's changes are each computed from the copy at the start.
    Annotation current = pen;
    for (double x : {10.0, 25.0, 40.0, 25.0, 0.0})
        current = moved(pen, QPointF(x, -x / 2));
    EXPECT_EQ(current.start, pen.start);
    EXPECT_EQ(current.end, pen.end);
    EXPECT_EQ(current.points, pen.points);
    const Annotation shifted = moved(pen, QPointF(40, 0));
    EXPECT_EQ(shifted.points[1], QPointF(57.3, 33.3));
}

TEST(AnnotationDrag, ResizeKeepsTheOppositeCorner)
{
    const Annotation rect = make(AnnotationTool::rect, QPointF(100, 100), QPointF(200, 150));
    Annotation r = resized(rect, Corner::topLeft, QPointF(250, 180)); // past the opposite corner: turned over
    EXPECT_EQ(r.start, QPointF(200, 150));
    EXPECT_EQ(r.end, QPointF(250, 180));
    r = resized(rect, Corner::topRight, QPointF(260, 90));
    EXPECT_EQ(r.box(), QRectF(QPointF(100, 90), QPointF(260, 150)));
}

TEST(AnnotationDrag, ResizeOfARotatedShapeKeepsTheFixedCornerOnScreen)
{
    Annotation rect = make(AnnotationTool::rect, QPointF(100, 100), QPointF(200, 160));
    rect.rotation = 30 * deg;
    const QPointF fixedBefore = rotatedAbout(QPointF(100, 100), rect.boxCenter(), rect.rotation); // topLeft stays
    const Annotation r = resized(rect, Corner::bottomRight, QPointF(260, 240));
    const QPointF fixedAfter = rotatedAbout(r.box().topLeft(), r.boxCenter(), r.rotation);
    expectNear(fixedAfter, fixedBefore, 1e-9);
    EXPECT_EQ(r.rotation, rect.rotation);
    // The dragged corner follows the pointer on screen.
    expectNear(rotatedAbout(r.box().bottomRight(), r.boxCenter(), r.rotation), QPointF(260, 240), 1e-9);
}

TEST(AnnotationDrag, RotationSnapsWithinFourDegreesOfFortyFive)
{
    const Annotation rect = make(AnnotationTool::rect, QPointF(-50, -50), QPointF(50, 50)); // centre (0, 0)
    auto pointerAt = [](double angleFromUp) {
        // The handle straight above the centre means 0; positive turns clockwise on screen.
        const double a = angleFromUp - std::numbers::pi / 2;
        return QPointF(100 * std::cos(a), 100 * std::sin(a));
    };
    EXPECT_NEAR(rotated(rect, pointerAt(48 * deg)).rotation, 45 * deg, 1e-12);
    EXPECT_DOUBLE_EQ(rotated(rect, pointerAt(48 * deg)).rotation, std::numbers::pi / 4);
    EXPECT_NEAR(rotated(rect, pointerAt(50 * deg)).rotation, 50 * deg, 1e-9);
    EXPECT_NEAR(rotated(rect, pointerAt(-3 * deg)).rotation, 0, 1e-12);
    EXPECT_NEAR(rotated(rect, pointerAt(92 * deg)).rotation, 90 * deg, 1e-12);
}

TEST(AnnotationDrag, PenRecordsPointsAtLeastOneAndAHalfApart)
{
    std::optional<Annotation> draft;
    const QPointF start(10, 10);
    for (int i = 1; i <= 6; ++i)
        draft = drawingStep(draft, AnnotationTool::pen, start, QPointF(10 + i, 10), AnnotationStyle());
    // Moves of 1 point: every second one is recorded.
    EXPECT_EQ(draft->points, (QList<QPointF>{{10, 10}, {12, 10}, {14, 10}, {16, 10}}));
    EXPECT_EQ(draft->end, QPointF(16, 10));
    EXPECT_TRUE(acceptsDraft(*draft));

    std::optional<Annotation> tiny;
    tiny = drawingStep(tiny, AnnotationTool::pen, start, QPointF(11, 11), AnnotationStyle());
    tiny = drawingStep(tiny, AnnotationTool::pen, start, QPointF(12, 11), AnnotationStyle());
    EXPECT_EQ(tiny->points.size(), 2);
    EXPECT_FALSE(acceptsDraft(*tiny)) << "2 points ending within Manhattan 3 of the start";
}

TEST(AnnotationDrag, ShapesAreRedrawnWithANewIdAndAcceptedPastManhattanThree)
{
    AnnotationStyle style;
    style.colorIndex = 3;
    const Annotation a = drawingStep(std::nullopt, AnnotationTool::line, QPointF(0, 0), QPointF(2, 1), style);
    const Annotation b = drawingStep(a, AnnotationTool::line, QPointF(0, 0), QPointF(2, 2), style);
    EXPECT_NE(a.id, b.id);
    EXPECT_EQ(b.style.colorIndex, 3);
    EXPECT_TRUE(b.points.isEmpty());
    EXPECT_FALSE(acceptsDraft(a));
    EXPECT_TRUE(acceptsDraft(b));
    EXPECT_FALSE(drawsByDrag(AnnotationTool::text));
    EXPECT_TRUE(drawsByDrag(AnnotationTool::mosaic));
}
