#pragma once
// Rounded shapes of the shared controls. Corners are "continuous": the curve
// eases into the straight edge instead of meeting it as a circular arc,
// which is the softer look the controls are drawn with.
#include <QColor>
#include <QPainterPath>
#include <QRectF>

class QPainter;

struct CornerRadii {
    double topLeft = 0;
    double topRight = 0;
    double bottomRight = 0;
    double bottomLeft = 0;
    static CornerRadii all(double r) { return {r, r, r, r}; }
};

// A rounded rectangle with continuous corners. A corner too large for the
// rectangle (as in a capsule) falls back to a circular arc of at most half
// the shorter side; a radius of 0 gives a sharp corner.
QPainterPath continuousRoundedRect(const QRectF &rect, const CornerRadii &radii);
QPainterPath continuousRoundedRect(const QRectF &rect, double radius);
// A rectangle whose short sides are half circles.
QPainterPath capsule(const QRectF &rect);

// A line of `width` drawn inside the edge of the rounded rectangle (the edge
// of the line lies on the edge of the shape, as a border does).
void strokeInside(QPainter &p, const QRectF &rect, const CornerRadii &radii, const QColor &color, double width = 1);
void strokeInside(QPainter &p, const QRectF &rect, double radius, const QColor &color, double width = 1);
