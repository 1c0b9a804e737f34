#include "editor/AnnotationDrag.h"

#include "editor/AnnotationGeometry.h"

#include <cmath>
#include <numbers>

namespace AnnotationDrag {
namespace {
double dist(QPointF a, QPointF b) { return std::hypot(a.x() - b.x(), a.y() - b.y()); }
constexpr double kSnapTolerance = 4.0 * std::numbers::pi / 180.0; // 4 degrees
} // namespace

std::optional<Grab> grabHandle(const Annotation &a, QPointF p)
{
    switch (a.tool) {
    case AnnotationTool::arrow:
    case AnnotationTool::line:
        if (dist(p, a.start) <= HitTest::handleTolerance)
            return Grab{Grab::Kind::endpoint, true};
        if (dist(p, a.end) <= HitTest::handleTolerance)
            return Grab{Grab::Kind::endpoint, false};
        return std::nullopt;
    case AnnotationTool::rect:
    case AnnotationTool::ellipse:
        if (dist(p, HitTest::rotationHandlePoint(a)) <= HitTest::handleTolerance)
            return Grab{Grab::Kind::rotation};
        [[fallthrough]];
    case AnnotationTool::mosaic:
        if (auto c = HitTest::corner(HitTest::unrotatedPoint(p, a), a.box()))
            return Grab{Grab::Kind::corner, false, *c};
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

Annotation moved(const Annotation &origin, QPointF t)
{
    Annotation a = origin;
    a.start += t;
    a.end += t;
    for (QPointF &p : a.points)
        p += t;
    return a;
}

Annotation resized(const Annotation &origin, HitTest::Corner c, QPointF q)
{
    Annotation a = origin;
    const QRectF r = origin.box();
    const QPointF f = HitTest::cornerPoint(r, HitTest::oppositeCorner(c));
    const double t = origin.rotation;
    if (t == 0) {
        a.start = QPointF(std::min(f.x(), q.x()), std::min(f.y(), q.y()));
        a.end = QPointF(std::max(f.x(), q.x()), std::max(f.y(), q.y()));
        return a;
    }
    const QPointF m = r.center();
    const QPointF d = q - m;
    // The pointer in the unrotated frame, where F lives.
    const QPointF u(m.x() + std::cos(t) * d.x() + std::sin(t) * d.y(), m.y() - std::sin(t) * d.x() + std::cos(t) * d.y());
    const QPointF k = (f + u) / 2;
    const QPointF centre = rotatedAbout(k, m, t);
    const QPointF half(std::abs(u.x() - f.x()) / 2, std::abs(u.y() - f.y()) / 2);
    a.start = centre - half;
    a.end = centre + half;
    return a;
}

Annotation rotated(const Annotation &origin, QPointF q)
{
    Annotation a = origin;
    const QPointF m = origin.boxCenter();
    const double angle = std::atan2(q.y() - m.y(), q.x() - m.x()) + std::numbers::pi / 2;
    const double step = std::numbers::pi / 4;
    const double snapped = std::round(angle / step) * step; // halves away from zero
    a.rotation = std::abs(angle - snapped) < kSnapTolerance ? snapped : angle;
    return a;
}

Annotation withEndpoint(Annotation a, bool isStart, QPointF q)
{
    (isStart ? a.start : a.end) = q;
    return a;
}

Annotation drawingStep(const std::optional<Annotation> &draft, AnnotationTool tool, QPointF start, QPointF q,
                       const AnnotationStyle &style)
{
    if (tool == AnnotationTool::pen || tool == AnnotationTool::highlighter) {
        Annotation a;
        if (draft && draft->tool == tool) {
            a = *draft;
        } else {
            a.tool = tool;
            a.start = start;
            a.style = style;
            a.points = {start};
        }
        if (a.points.isEmpty() || dist(q, a.points.last()) >= 1.5)
            a.points << q;
        a.end = q;
        return a;
    }
    Annotation a;
    a.tool = tool;
    a.start = start;
    a.end = q;
    a.style = style;
    return a;
}

bool acceptsDraft(const Annotation &d)
{
    return d.points.size() > 2 || std::abs(d.end.x() - d.start.x()) + std::abs(d.end.y() - d.start.y()) > 3;
}

bool drawsByDrag(AnnotationTool tool)
{
    return tool != AnnotationTool::text && tool != AnnotationTool::badge;
}

} // namespace AnnotationDrag
