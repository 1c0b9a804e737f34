#include "editor/AnnotationGeometry.h"
#include "editor/AnnotationPalette.h"
#include "editor/AnnotationText.h"

#include <gtest/gtest.h>

namespace {

QList<QPointF> pathPoints(const QPainterPath &path)
{
    QList<QPointF> pts;
    for (int i = 0; i < path.elementCount(); ++i)
        pts << QPointF(path.elementAt(i));
    return pts;
}

void expectNear(QPointF a, QPointF b, double eps = 1e-6)
{
    EXPECT_NEAR(a.x(), b.x(), eps) << "x";
    EXPECT_NEAR(a.y(), b.y(), eps) << "y";
}

} // namespace

TEST(ArrowPath, StraightArrowHasSixCornersWithTheHeadNumbers)
{
    // Length 100, head 12, width 3: H = 32.4, B = 12.312, A = 5.17104.
    const QPainterPath path = arrowPath(false, QPointF(0, 0), QPointF(100, 0), 3, 12);
    QList<QPointF> pts = pathPoints(path);
    // closeSubpath repeats the first point when the path does not end there.
    if (pts.size() == 7)
        pts.removeLast();
    ASSERT_EQ(pts.size(), 6);
    expectNear(pts[0], QPointF(0, 0));
    expectNear(pts[1], QPointF(67.6, 5.17104));   // shaft corner at the head's base
    expectNear(pts[2], QPointF(67.6, 12.312));    // first wing
    expectNear(pts[3], QPointF(100, 0));          // tip
    expectNear(pts[4], QPointF(67.6, -12.312));   // second wing
    expectNear(pts[5], QPointF(67.6, -5.17104));  // other shaft corner
    EXPECT_EQ(path.fillRule(), Qt::WindingFill);
}

TEST(ArrowPath, ShortArrowHeadNeverTakesMoreThan45Percent)
{
    const QList<QPointF> pts = pathPoints(arrowPath(false, QPointF(0, 0), QPointF(20, 0), 3, 12));
    expectNear(pts[2], QPointF(11, std::max(0.38 * 9, 3.6))); // head length min(9, 27.6) = 9
}

TEST(ArrowPath, CurvedArrowHasSixteenSamplesPerSide)
{
    const QPainterPath path = arrowPath(true, QPointF(0, 0), QPointF(200, 40), 3, 12);
    QList<QPointF> pts = pathPoints(path);
    if (pts.size() == 1 + 16 + 3 + 16 + 1)
        pts.removeLast();
    EXPECT_EQ(pts.size(), 1 + 16 + 3 + 16);
    expectNear(pts[17 + 1], QPointF(200, 40)); // the tip sits between the two wings
}

TEST(ArrowPath, DegenerateArrowStaysFinite)
{
    const QPainterPath path = arrowPath(true, QPointF(5, 5), QPointF(5, 5), 3, 12);
    for (const QPointF &p : pathPoints(path)) {
        EXPECT_TRUE(std::isfinite(p.x()));
        EXPECT_TRUE(std::isfinite(p.y()));
    }
}

TEST(SmoothStrokePath, PointCountsAndCatmullRomControls)
{
    EXPECT_EQ(smoothStrokePath({}, 1).elementCount(), 0);
    // Qt drops a line to the current point, so one point leaves just the move
    // (the painter draws the dot itself).
    const QPainterPath one = smoothStrokePath({QPointF(3, 4)}, 2);
    ASSERT_GE(one.elementCount(), 1);
    expectNear(one.elementAt(0), QPointF(6, 8));
    EXPECT_EQ(smoothStrokePath({QPointF(0, 0), QPointF(10, 0)}, 1).elementCount(), 2);

    const QPainterPath three = smoothStrokePath({QPointF(0, 0), QPointF(10, 0), QPointF(10, 10)}, 1);
    // move + 2 cubic segments of 3 elements each
    ASSERT_EQ(three.elementCount(), 7);
    // First segment: c1 = p0 + (p1 - p0)/6 (p-1 clamped to p0), c2 = p1 - (p2 - p0)/6.
    expectNear(three.elementAt(1), QPointF(10.0 / 6, 0));
    expectNear(three.elementAt(2), QPointF(10 - 10.0 / 6, -10.0 / 6));
    expectNear(three.elementAt(3), QPointF(10, 0));
}

TEST(BadgeLabel, OriginIsRightOfTheDiscAndCentredOnASpace)
{
    const double h = AnnotationText::spaceHeight(AnnotationText::font(14, true));
    EXPECT_GT(h, 10);
    EXPECT_LT(h, 25);
    expectNear(badgeLabelOrigin(QPointF(100, 50), 14, 24), QPointF(100 + 12 + 5.6, 50 - h / 2));
}

TEST(AnnotationBounds, GrowthPerTool)
{
    Annotation line;
    line.tool = AnnotationTool::line;
    line.start = QPointF(10, 10);
    line.end = QPointF(50, 30);
    line.style.thickness = 1;
    EXPECT_EQ(annotationBounds(line), QRectF(10, 10, 40, 20).adjusted(-5.6, -5.6, 5.6, 5.6));
    line.style.thickness = 10;
    EXPECT_EQ(annotationBounds(line), QRectF(10, 10, 40, 20).adjusted(-10, -10, 10, 10));

    Annotation hl;
    hl.tool = AnnotationTool::highlighter;
    hl.style.thickness = 3;
    hl.start = QPointF(20, 20);
    hl.end = QPointF(40, 25);
    hl.points = {QPointF(20, 20), QPointF(60, 10), QPointF(40, 25)};
    EXPECT_EQ(annotationBounds(hl), QRectF(20, 10, 40, 15).adjusted(-6, -6, 6, 6));

    Annotation rect;
    rect.tool = AnnotationTool::rect;
    rect.start = QPointF(80, 90);
    rect.end = QPointF(20, 30);
    EXPECT_EQ(annotationBounds(rect), QRectF(20, 30, 60, 60));

    Annotation badge;
    badge.tool = AnnotationTool::badge;
    badge.start = badge.end = QPointF(100, 100);
    EXPECT_EQ(annotationBounds(badge), QRectF(88, 88, 24, 24));
    badge.label = QStringLiteral("标签");
    const QRectF withLabel = annotationBounds(badge);
    EXPECT_EQ(withLabel.left(), 88);
    EXPECT_NEAR(withLabel.left() + withLabel.width(), 100 + 12 + 5.6 + badgeLabelSize(badge).width(), 1e-9);
}

TEST(TextLayout, WrapsAtMaxWidthAndMeasuresLikeItDraws)
{
    const QFont f = AnnotationText::font(14, false);
    const QString text = QStringLiteral("the quick brown fox jumps over the lazy dog");
    const QSizeF oneLine = AnnotationText::measure(text, f, std::nullopt);
    const QSizeF wrapped = AnnotationText::measure(text, f, 80);
    EXPECT_LE(wrapped.width(), 80);
    EXPECT_GT(wrapped.height(), 2 * oneLine.height());
    // Font size is in painter units whatever the screen dpi: a 2x font measures twice as wide.
    const QSizeF doubled = AnnotationText::measure(text, AnnotationText::font(28, false), std::nullopt);
    EXPECT_NEAR(doubled.width() / oneLine.width(), 2.0, 0.02);
    // Line feeds make lines.
    EXPECT_NEAR(AnnotationText::measure(QStringLiteral("a\nb"), f, std::nullopt).height(), 2 * AnnotationText::spaceHeight(f), 0.5);
}

TEST(ContrastColor, LightDiscsTakeTheBackdrop)
{
    AnnotationStyle s;
    s.colorIndex = 1;
    EXPECT_EQ(contrastColor(s), QColor(0x16, 0x18, 0x26));
    s.colorIndex = 3;
    EXPECT_EQ(contrastColor(s), QColor(0xE9, 0xE9, 0xED));
    s.colorIndex = 0;
    EXPECT_EQ(contrastColor(s), QColor(0xE9, 0xE9, 0xED));
    s.colorIndex = 4;
    EXPECT_EQ(contrastColor(s), QColor(0x16, 0x18, 0x26));
    s.colorIndex = 99; // never written by the editor; clamped to the last colour
    EXPECT_EQ(annotationColor(s.colorIndex), QColor(0xE9, 0xE9, 0xED));
}
