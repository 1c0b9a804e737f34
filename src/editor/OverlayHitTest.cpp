#include "editor/OverlayHitTest.h"

#include "editor/AnnotationGeometry.h"

#include <algorithm>
#include <cmath>

namespace HitTest {

QPointF cornerPoint(const QRectF &r, Corner c)
{
    switch (c) {
    case Corner::topLeft: return QPointF(r.left(), r.top());
    case Corner::topRight: return QPointF(r.right(), r.top());
    case Corner::bottomLeft: return QPointF(r.left(), r.bottom());
    case Corner::bottomRight: return QPointF(r.right(), r.bottom());
    }
    return r.topLeft();
}

Corner oppositeCorner(Corner c)
{
    switch (c) {
    case Corner::topLeft: return Corner::bottomRight;
    case Corner::topRight: return Corner::bottomLeft;
    case Corner::bottomLeft: return Corner::topRight;
    case Corner::bottomRight: return Corner::topLeft;
    }
    return c;
}

QPointF unrotatedPoint(QPointF p, const Annotation &a)
{
    const double t = a.rotation;
    if (t == 0)
        return p;
    const QPointF c = a.boxCenter();
    const QPointF d = p - c;
    return QPointF(c.x() + std::cos(t) * d.x() + std::sin(t) * d.y(),
                   c.y() - std::sin(t) * d.x() + std::cos(t) * d.y());
}

QPointF rotationHandlePoint(const Annotation &a)
{
    const QRectF r = a.box();
    const QPointF q(r.center().x(), r.top() - rotationHandleOffset);
    return rotatedAbout(q, r.center(), a.rotation);
}

std::optional<Corner> corner(QPointF p, const QRectF &r)
{
    for (Corner c : allCorners) {
        const QPointF k = cornerPoint(r, c);
        if (std::abs(p.x() - k.x()) <= handleTolerance && std::abs(p.y() - k.y()) <= handleTolerance)
            return c;
    }
    return std::nullopt;
}

double distanceToSegment(QPointF p, QPointF a, QPointF b)
{
    const QPointF d = b - a;
    const double len2 = QPointF::dotProduct(d, d);
    QPointF nearest = a;
    if (len2 > 0) {
        const double s = std::clamp(QPointF::dotProduct(p - a, d) / len2, 0.0, 1.0);
        nearest = a + s * d;
    }
    return std::hypot(p.x() - nearest.x(), p.y() - nearest.y());
}

namespace {
double dist(QPointF a, QPointF b) { return std::hypot(a.x() - b.x(), a.y() - b.y()); }
QRectF grownBy(const QRectF &r, double dx, double dy) { return r.adjusted(-dx, -dy, dx, dy); }

bool strokeHit(const Annotation &a, QPointF p, double tolerance)
{
    if (a.points.size() < 2)
        return false;
    for (qsizetype i = 0; i + 1 < a.points.size(); ++i)
        if (distanceToSegment(p, a.points[i], a.points[i + 1]) <= tolerance)
            return true;
    return false;
}
} // namespace

bool insideHalfOpen(const QRectF &r, QPointF p)
{
    return r.width() > 0 && r.height() > 0 && p.x() >= r.left() && p.x() < r.right() && p.y() >= r.top() &&
           p.y() < r.bottom();
}

bool isOnHandle(const Annotation &a, QPointF p)
{
    switch (a.tool) {
    case AnnotationTool::rect:
    case AnnotationTool::ellipse:
    case AnnotationTool::mosaic:
        if (corner(unrotatedPoint(p, a), a.box()))
            return true;
        break;
    case AnnotationTool::arrow:
    case AnnotationTool::line:
        if (dist(p, a.start) <= handleTolerance || dist(p, a.end) <= handleTolerance)
            return true;
        break;
    default:
        break;
    }
    if (a.tool == AnnotationTool::rect || a.tool == AnnotationTool::ellipse)
        return dist(p, rotationHandlePoint(a)) <= handleTolerance;
    return false;
}

bool hitTest(const Annotation &a, QPointF p)
{
    const double t = a.style.thickness;
    switch (a.tool) {
    case AnnotationTool::rect:
    case AnnotationTool::ellipse: {
        const QPointF q = unrotatedPoint(p, a);
        const QRectF r = a.box();
        if (!insideHalfOpen(grownBy(r, 12, 12), q))
            return false;
        if (a.style.shapeVariant == ShapeVariant::fill)
            return true;
        return !insideHalfOpen(grownBy(r, -12, -12), q);
    }
    case AnnotationTool::arrow:
    case AnnotationTool::line:
        return distanceToSegment(p, a.start, a.end) <= std::max(12.0, t);
    case AnnotationTool::pen:
        return strokeHit(a, p, std::max(12.0, t));
    case AnnotationTool::highlighter:
        return strokeHit(a, p, std::max(12.0, 2 * t));
    case AnnotationTool::text:
        return insideHalfOpen(grownBy(QRectF(a.start, textAnnotationSize(a)), 5, 2), p);
    case AnnotationTool::mosaic:
        return insideHalfOpen(a.box(), p);
    case AnnotationTool::badge: {
        if (dist(p, a.start) <= a.style.badgeDiameter / 2 + 6)
            return true;
        if (a.label.isEmpty())
            return false;
        const QRectF label(badgeLabelOrigin(a.start, a.style.fontSize, a.style.badgeDiameter), badgeLabelSize(a));
        return insideHalfOpen(label, p);
    }
    }
    return false;
}

std::optional<qsizetype> annotationAt(const QList<Annotation> &annotations, QPointF p)
{
    for (qsizetype i = annotations.size() - 1; i >= 0; --i)
        if (hitTest(annotations[i], p))
            return i;
    return std::nullopt;
}

} // namespace HitTest
