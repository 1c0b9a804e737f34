#include "editor/AnnotationGeometry.h"

#include "editor/AnnotationText.h"

#include <QLineF>
#include <algorithm>
#include <cmath>

namespace {
double length(QPointF v) { return std::hypot(v.x(), v.y()); }
} // namespace

QPointF arrowControlPoint(QPointF s, QPointF e)
{
    const QPointF d = e - s;
    return QPointF((s.x() + e.x()) / 2 - 0.2 * d.y(), (s.y() + e.y()) / 2 + 0.2 * d.x());
}

QPainterPath arrowPath(bool curved, QPointF s, QPointF e, double w, double h)
{
    const QPointF d = e - s;
    const double L = std::max(length(d), 0.001);
    const double H = std::min(0.45 * L, 0.06 * L + 2.2 * h);
    const double B = std::max(0.38 * H, 1.2 * w);
    const double A = std::min(0.65 * B, std::max(1.1 * w, 0.42 * B));
    const QPointF C = arrowControlPoint(s, e);
    const double tb = 1 - H / L;
    const int N = curved ? 16 : 1;

    auto sample = [&](double t, QPointF &P, QPointF &T) {
        if (curved) {
            P = (1 - t) * (1 - t) * s + 2 * t * (1 - t) * C + t * t * e;
            T = 2 * (1 - t) * (C - s) + 2 * t * (e - C);
        } else {
            P = s + t * d;
            T = d;
        }
    };
    auto normal = [](QPointF T) { return QPointF(-T.y(), T.x()) / std::max(length(T), 0.001); };

    QList<QPointF> left, right;
    for (int i = 0; i <= N; ++i) {
        const double u = double(i) / N;
        QPointF P, T;
        sample(tb * u, P, T);
        const QPointF n = normal(T);
        left << P + u * A * n;
        right << P - u * A * n;
    }
    QPointF Pb, Tb;
    sample(tb, Pb, Tb);
    const QPointF nb = normal(Tb);

    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    path.moveTo(s);
    for (int i = 1; i <= N; ++i)
        path.lineTo(left[i]);
    path.lineTo(Pb + B * nb);
    path.lineTo(e);
    path.lineTo(Pb - B * nb);
    for (int i = N; i >= 1; --i)
        path.lineTo(right[i]);
    path.closeSubpath();
    return path;
}

QPainterPath smoothStrokePath(const QList<QPointF> &pts, double scale)
{
    QPainterPath path;
    const qsizetype n = pts.size();
    if (n == 0)
        return path;
    auto p = [&](qsizetype i) { return pts[std::clamp<qsizetype>(i, 0, n - 1)] * scale; };
    path.moveTo(p(0));
    if (n == 1) {
        path.lineTo(p(0));
        return path;
    }
    if (n == 2) {
        path.lineTo(p(1));
        return path;
    }
    for (qsizetype k = 0; k < n - 1; ++k) {
        const QPointF c1 = p(k) + (p(k + 1) - p(k - 1)) / 6.0;
        const QPointF c2 = p(k + 1) - (p(k + 2) - p(k)) / 6.0;
        path.cubicTo(c1, c2, p(k + 1));
    }
    return path;
}

QPointF badgeLabelOrigin(QPointF c, double fontSize, double diameter)
{
    const double h = AnnotationText::spaceHeight(AnnotationText::font(fontSize, true));
    return QPointF(c.x() + diameter / 2 + 5.6, c.y() - h / 2);
}

QPointF rotatedAbout(QPointF p, QPointF c, double t)
{
    if (t == 0)
        return p;
    const QPointF d = p - c;
    return QPointF(c.x() + std::cos(t) * d.x() - std::sin(t) * d.y(),
                   c.y() + std::sin(t) * d.x() + std::cos(t) * d.y());
}

QSizeF textAnnotationSize(const Annotation &a)
{
    return AnnotationText::measure(a.text, AnnotationText::font(a.style.fontSize, a.style.textMediumWeight),
                                   a.maxWidth);
}

QSizeF badgeLabelSize(const Annotation &a)
{
    return AnnotationText::measure(a.label, AnnotationText::font(a.style.fontSize, true), a.maxWidth);
}

QRectF annotationBounds(const Annotation &a)
{
    const QRectF box = a.box();
    const double t = a.style.thickness;
    auto grown = [](QRectF r, double dx, double dy) { return r.adjusted(-dx, -dy, dx, dy); };
    switch (a.tool) {
    case AnnotationTool::arrow:
    case AnnotationTool::line: {
        const double g = std::max(t, 5.6);
        return grown(box, g, g);
    }
    case AnnotationTool::pen:
    case AnnotationTool::highlighter: {
        // QRectF::united skips empty rectangles (a point, a flat box): unite by extremes.
        double minX = box.left(), minY = box.top(), maxX = box.right(), maxY = box.bottom();
        for (const QPointF &p : a.points) {
            minX = std::min(minX, p.x());
            minY = std::min(minY, p.y());
            maxX = std::max(maxX, p.x());
            maxY = std::max(maxY, p.y());
        }
        const QRectF r(QPointF(minX, minY), QPointF(maxX, maxY));
        const double w = a.tool == AnnotationTool::pen ? t : 4 * t;
        const double g = std::max(w / 2, 5.6);
        return grown(r, g, g);
    }
    case AnnotationTool::text:
        return grown(QRectF(a.start, textAnnotationSize(a)), 5, 2);
    case AnnotationTool::badge: {
        const double d = a.style.badgeDiameter;
        QRectF r(a.start.x() - d / 2, a.start.y() - d / 2, d, d);
        if (!a.label.isEmpty()) {
            const QRectF label(badgeLabelOrigin(a.start, a.style.fontSize, d), badgeLabelSize(a));
            r = QRectF(QPointF(std::min(r.left(), label.left()), std::min(r.top(), label.top())),
                       QPointF(std::max(r.right(), label.right()), std::max(r.bottom(), label.bottom())));
        }
        return r;
    }
    case AnnotationTool::rect:
    case AnnotationTool::ellipse:
    case AnnotationTool::mosaic:
        return box;
    }
    return box;
}

QRectF integralRect(const QRectF &r)
{
    if (r.isNull())
        return r;
    const double x0 = std::floor(r.left()), y0 = std::floor(r.top());
    const double x1 = std::ceil(r.right()), y1 = std::ceil(r.bottom());
    return QRectF(x0, y0, x1 - x0, y1 - y0);
}
