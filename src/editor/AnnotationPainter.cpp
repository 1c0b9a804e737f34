#include "editor/AnnotationPainter.h"

#include "editor/AnnotationGeometry.h"
#include "editor/AnnotationPalette.h"
#include "editor/AnnotationText.h"

#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <cmath>
#include <numbers>

namespace {

constexpr double kHeadHalfAngle = std::numbers::pi / 7;

// Qt's pens default to square caps, bevel joins and a miter limit of 2; shapes
// want the flat caps and miter joins (limit 10) of a plain stroke.
QPen plainPen(const QColor &color, double width)
{
    QPen pen(color, width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    return pen;
}

QPen roundPen(const QColor &color, double width)
{
    QPen pen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    return pen;
}

// Qt dash patterns are in units of the pen width: (3w, 2w) is {3, 2}.
void setDashed(QPen &pen) { pen.setDashPattern({3.0, 2.0}); }

QColor withOpacity(QColor c, double opacity)
{
    c.setAlphaF(float(std::clamp(std::isfinite(opacity) ? opacity : 1.0, 0.0, 1.0)));
    return c;
}

void drawShaft(QPainter &p, const Annotation &a, QPointF s, QPointF e, const QColor &c, double w)
{
    QPen pen(c, w, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    QPainterPath path(s);
    switch (a.style.arrowVariant) {
    case ArrowVariant::dashed:
        setDashed(pen);
        path.lineTo(e);
        break;
    case ArrowVariant::curved:
        path.quadTo(arrowControlPoint(s, e), e);
        break;
    case ArrowVariant::straight:
        path.lineTo(e);
        break;
    }
    p.strokePath(path, pen);
}

void drawArrowHead(QPainter &p, const Annotation &a, QPointF s, QPointF e, const QColor &c, double w, double size)
{
    const double angle = std::atan2(e.y() - s.y(), e.x() - s.x());
    const QPointF h1 = e - size * QPointF(std::cos(angle - kHeadHalfAngle), std::sin(angle - kHeadHalfAngle));
    const QPointF h2 = e - size * QPointF(std::cos(angle + kHeadHalfAngle), std::sin(angle + kHeadHalfAngle));
    QPainterPath head(h1);
    head.lineTo(e);
    head.lineTo(h2);
    if (a.style.arrowHead == ArrowHeadStyle::line) {
        p.strokePath(head, roundPen(c, w));
    } else {
        head.closeSubpath();
        head.setFillRule(Qt::WindingFill);
        p.fillPath(head, c);
    }
}

void drawArrowOrLine(QPainter &p, const Annotation &a, QPointF s, QPointF e, double w, double scale)
{
    // The shape opacity applies to arrows and lines on screen as in the output,
    // so the preview is what gets saved.
    const QColor c = withOpacity(annotationColor(a.style.colorIndex), a.style.shapeOpacity);
    const double headSize = a.style.arrowHeadSize * scale;
    if (a.tool == AnnotationTool::arrow && a.style.arrowHead == ArrowHeadStyle::solid &&
        a.style.arrowVariant != ArrowVariant::dashed) {
        const QPainterPath outline = arrowPath(a.style.arrowVariant == ArrowVariant::curved, s, e, w, headSize);
        p.fillPath(outline, c);
        p.strokePath(outline, roundPen(c, std::min(std::max(w / 2, 1.5), 3.0)));
        return;
    }
    drawShaft(p, a, s, e, c, w);
    if (a.tool == AnnotationTool::arrow)
        drawArrowHead(p, a, s, e, c, w, headSize);
}

void drawShape(QPainter &p, const Annotation &a, const QRectF &box, double w, double scale, bool canvas)
{
    const QColor c = withOpacity(annotationColor(a.style.colorIndex), a.style.shapeOpacity);
    QPainterPath path;
    if (a.tool == AnnotationTool::rect) {
        const double r = std::max(a.style.cornerRadius * scale, 0.0);
        if (canvas) {
            // The screen's rounded rectangle keeps its corners circular.
            const double rr = std::min(r, std::min(box.width(), box.height()) / 2);
            path.addRoundedRect(box, rr, rr);
        } else {
            path.addRoundedRect(box, std::min(box.width() / 2, r), std::min(box.height() / 2, r));
        }
    } else {
        path.addEllipse(box);
    }
    p.save();
    if (a.rotation != 0) { // a NaN rotation counts as set, like any other
        const QPointF m = box.center();
        p.translate(m);
        p.rotate(a.rotation * 180.0 / std::numbers::pi);
        p.translate(-m);
    }
    switch (a.style.shapeVariant) {
    case ShapeVariant::fill:
        path.setFillRule(Qt::WindingFill);
        p.fillPath(path, c);
        break;
    case ShapeVariant::stroke:
        p.strokePath(path, plainPen(c, w));
        break;
    case ShapeVariant::dashed: {
        QPen pen = plainPen(c, w);
        setDashed(pen);
        p.strokePath(path, pen);
        break;
    }
    }
    p.restore();
}

void drawText(QPainter &p, const Annotation &a, QPointF origin, double scale)
{
    const QFont font = AnnotationText::font(a.style.fontSize * scale, a.style.textMediumWeight);
    const std::optional<double> width = a.maxWidth ? std::optional<double>(*a.maxWidth * scale) : std::nullopt;
    const QSizeF size = AnnotationText::measure(a.text, font, width);
    if (a.style.textBackground) {
        const QRectF plate = QRectF(origin, size).adjusted(-5 * scale, -2 * scale, 5 * scale, 2 * scale);
        QPainterPath path;
        path.addRoundedRect(plate, 4 * scale, 4 * scale);
        p.fillPath(path, withOpacity(annotationBackdrop(), 0.72));
    }
    p.setPen(annotationColor(a.style.colorIndex));
    AnnotationText::draw(p, a.text, font, origin, width);
}

void drawBadge(QPainter &p, const Annotation &a, QPointF m, double scale, bool drawLabel)
{
    const double D = a.style.badgeDiameter * scale;
    const QColor color = annotationColor(a.style.colorIndex);
    QPainterPath disc;
    disc.addEllipse(QRectF(m.x() - D / 2, m.y() - D / 2, D, D));
    p.fillPath(disc, color);

    const QFont numberFont = AnnotationText::font(0.55 * D, true);
    const QSizeF n = AnnotationText::naturalSize(a.text, numberFont);
    p.setPen(contrastColor(a.style));
    AnnotationText::draw(p, a.text, numberFont, QPointF(m.x() - n.width() / 2, m.y() - n.height() / 2), std::nullopt);

    if (a.label.isEmpty() || !drawLabel)
        return;
    const QFont labelFont = AnnotationText::font(a.style.fontSize * scale, true);
    const std::optional<double> width = a.maxWidth ? std::optional<double>(*a.maxWidth * scale) : std::nullopt;
    const QSizeF size = AnnotationText::measure(a.label, labelFont, width);
    const double x = badgeLabelOrigin(m / scale, a.style.fontSize, a.style.badgeDiameter).x() * scale;
    p.setPen(color);
    AnnotationText::draw(p, a.label, labelFont, QPointF(x, m.y() - size.height() / 2), width);
}

} // namespace

void paintAnnotation(QPainter &p, const Annotation &a, const AnnotationPaintContext &ctx)
{
    const double scale = ctx.scale;
    auto map = [&](QPointF q) { return (q - ctx.origin) * scale; };
    const QPointF s = map(a.start);
    const QPointF e = map(a.end);
    const QRectF box(QPointF(std::min(s.x(), e.x()), std::min(s.y(), e.y())),
                     QPointF(std::max(s.x(), e.x()), std::max(s.y(), e.y())));
    const double w = a.style.thickness * scale;
    const bool canvas = ctx.target == AnnotationPaintContext::Target::canvas;

    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    switch (a.tool) {
    case AnnotationTool::arrow:
    case AnnotationTool::line:
        drawArrowOrLine(p, a, s, e, w, scale);
        break;
    case AnnotationTool::rect:
    case AnnotationTool::ellipse:
        drawShape(p, a, box, w, scale, canvas);
        break;
    case AnnotationTool::pen:
    case AnnotationTool::highlighter: {
        if (a.points.isEmpty())
            break;
        QList<QPointF> pts;
        pts.reserve(a.points.size());
        for (const QPointF &q : a.points)
            pts << q - ctx.origin;
        const bool pen = a.tool == AnnotationTool::pen;
        const QColor c = withOpacity(annotationColor(a.style.colorIndex), pen ? a.style.shapeOpacity : 0.45);
        const double width = pen ? w : 4 * w;
        const QPainterPath path = smoothStrokePath(pts, scale);
        if (path.length() > 0) {
            p.strokePath(path, roundPen(c, width));
        } else {
            // A click without a move: Qt strokes nothing for a zero-length
            // path, where a round cap makes a dot of the stroke's width.
            QPainterPath dot;
            dot.addEllipse(pts.first() * scale, width / 2, width / 2);
            p.fillPath(dot, c);
        }
        break;
    }
    case AnnotationTool::text:
        drawText(p, a, s, scale);
        break;
    case AnnotationTool::badge:
        drawBadge(p, a, s, scale, !(ctx.hidesBadgeLabel && ctx.hidesBadgeLabel(a)));
        break;
    case AnnotationTool::mosaic:
        if (ctx.mosaic) {
            if (auto m = ctx.mosaic(a)) {
                p.setRenderHint(QPainter::SmoothPixmapTransform, false);
                p.drawImage(m->second, m->first);
            }
        }
        break;
    }
    p.restore();
}
