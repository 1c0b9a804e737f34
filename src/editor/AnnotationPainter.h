#pragma once
// The one routine that draws an annotation, for the live canvas (overlay
// points, scale 1) and for the output image (pixels of the crop). The few
// places where the two differ are keyed on `target`.
#include "editor/Annotation.h"

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <functional>
#include <optional>

class QPainter;

struct AnnotationPaintContext {
    enum class Target { canvas, output };
    Target target = Target::canvas;
    // Subtracted from every annotation point before scaling (the selection's
    // origin for the output, zero for the canvas).
    QPointF origin;
    // Painter units per overlay point.
    double scale = 1;
    // A mosaic's image and the rectangle (painter units) to draw it into;
    // nothing draws nothing.
    std::function<std::optional<std::pair<QImage, QRectF>>(const Annotation &)> mosaic;
    // Canvas only: a badge whose label the in-place editor shows draws no label.
    std::function<bool(const Annotation &)> hidesBadgeLabel;
};

void paintAnnotation(QPainter &painter, const Annotation &annotation, const AnnotationPaintContext &context);
