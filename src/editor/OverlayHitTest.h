#pragma once
// What lies under the pointer: annotation hits, handles, rectangle corners.
// Pure functions of their arguments, shared by the clicks, hover, the drag
// machine and the selected annotation's chrome, so what looks grabbable is.
#include "editor/Annotation.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <optional>

namespace HitTest {

// Every loop over corners uses this order.
enum class Corner { topLeft, topRight, bottomLeft, bottomRight };
inline constexpr Corner allCorners[] = {Corner::topLeft, Corner::topRight, Corner::bottomLeft, Corner::bottomRight};

inline constexpr double handleTolerance = 12;
inline constexpr double rotationHandleOffset = 20;

QPointF cornerPoint(const QRectF &r, Corner c);
// The corner diagonally opposite `c`.
Corner oppositeCorner(Corner c);

// The point in the annotation's unrotated frame (turned by -rotation about the box centre).
QPointF unrotatedPoint(QPointF p, const Annotation &a);
// Where a rect's or ellipse's rotation handle is drawn and grabbed.
QPointF rotationHandlePoint(const Annotation &a);
// First corner (in case order) within 12 points of p on both axes.
std::optional<Corner> corner(QPointF p, const QRectF &r);
double distanceToSegment(QPointF p, QPointF a, QPointF b);
bool isOnHandle(const Annotation &a, QPointF p);
bool hitTest(const Annotation &a, QPointF p);
// Index of the topmost annotation under p (searched from the last drawn down).
std::optional<qsizetype> annotationAt(const QList<Annotation> &annotations, QPointF p);

// minX <= x < maxX and minY <= y < maxY (QRectF::contains includes the far edges).
bool insideHalfOpen(const QRectF &r, QPointF p);

} // namespace HitTest
