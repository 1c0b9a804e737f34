#pragma once
// Geometry shared by the live canvas, the hit tests, the text editing and the
// output renderer, so that what is drawn, grabbed and saved is the same.
#include "editor/Annotation.h"

#include <QList>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>

// Closed outline of a filled arrow from `start` (tail) to `end` (tip), in the
// caller's unit. The shaft is a wedge from a point at the tail to the head's base.
QPainterPath arrowPath(bool curved, QPointF start, QPointF end, double lineWidth, double headSize);

// Control point of a curved arrow or line shaft (a quadratic curve through it).
QPointF arrowControlPoint(QPointF start, QPointF end);

// Open path through `points` (each multiplied by `scale`), a Catmull-Rom spline
// with clamped ends; one point gives a zero-length segment (a dot with round caps).
QPainterPath smoothStrokePath(const QList<QPointF> &points, double scale);

// Top-left point of a badge's label: (x + d/2 + 5.6, y - h/2), h the height of a
// space in the medium system font of `fontSize`. All in points.
QPointF badgeLabelOrigin(QPointF center, double fontSize, double diameter);

// p turned by `angle` radians about c.
QPointF rotatedAbout(QPointF p, QPointF c, double angle);

// Bounding size of a text annotation's text, in points.
QSizeF textAnnotationSize(const Annotation &a);
// Bounding size of a badge's label, in points.
QSizeF badgeLabelSize(const Annotation &a);

// Outline rectangle of an annotation in overlay points (the selected annotation's chrome).
QRectF annotationBounds(const Annotation &a);

// The rectangle made integral: the smallest rectangle with integer edges containing it.
QRectF integralRect(const QRectF &r);
