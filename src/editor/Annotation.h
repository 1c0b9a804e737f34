#pragma once
// One drawn mark of an overlay session. Annotations live only in the session's
// model; they have no stored form. Geometry is in overlay points (origin at the
// display's top-left corner, y down); rotations in radians, x turning towards y.
#include "core/AnnotationStyle.h"
#include "editor/toolbar/AnnotationTool.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QUuid>
#include <optional>

struct Annotation {
    QUuid id = QUuid::createUuid();
    AnnotationTool tool = AnnotationTool::arrow;
    QPointF start;
    QPointF end;                  // text and badge: equal to start
    AnnotationStyle style;        // copy of the editor's style when created
    QString text;                 // text: the text; badge: its number ("1", "2", ...)
    QString label;                // badge only: drawn right of the disc
    std::optional<double> maxWidth; // text and badge label: wrapping width
    double rotation = 0;          // rect and ellipse, about the box's centre
    QList<QPointF> points;        // pen and highlighter

    // The rectangle spanned by start and end (origin at the smaller coordinates).
    QRectF box() const;
    QPointF boxCenter() const { return box().center(); }
};
