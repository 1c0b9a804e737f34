#pragma once
// The annotation side of a pointer drag: which handle of the selected
// annotation a drag grabs, and what each change does to the annotation. Every
// change is computed from the copy taken when the drag began, never
// accumulated, so dragging away and back leaves the annotation where it was.
#include "editor/Annotation.h"
#include "editor/OverlayHitTest.h"

#include <QPointF>
#include <optional>

namespace AnnotationDrag {

struct Grab {
    enum class Kind { endpoint, rotation, corner };
    Kind kind;
    bool isStart = false;                                   // endpoint
    HitTest::Corner corner = HitTest::Corner::topLeft;      // corner
};

// The handle of the selected annotation `a` under p, tried in order: an
// arrow's or line's start, then its end; a rect's or ellipse's rotation handle;
// a rect's, ellipse's or mosaic's corner (in its unrotated frame).
std::optional<Grab> grabHandle(const Annotation &a, QPointF p);

// Moved by t (start, end and every stroke point).
Annotation moved(const Annotation &origin, QPointF t);
// Resized by corner c dragged to q; the opposite corner stays put on screen,
// rotated or not.
Annotation resized(const Annotation &origin, HitTest::Corner c, QPointF q);
// Rotated so the handle points at q; within 4 degrees of a multiple of 45 degrees it snaps.
Annotation rotated(const Annotation &origin, QPointF q);
// The start (isStart) or end of an arrow or line moved to q.
Annotation withEndpoint(Annotation a, bool isStart, QPointF q);

// Drawing with `tool`: the draft after a pointer move to q of a drag that began
// at `start`. Strokes grow by points at least 1.5 apart; other tools make a new
// annotation (with a new id) on every move.
Annotation drawingStep(const std::optional<Annotation> &draft, AnnotationTool tool, QPointF start, QPointF q,
                       const AnnotationStyle &style);
// Whether a finished draft is kept: more than 2 points, or ends more than 3 apart (Manhattan).
bool acceptsDraft(const Annotation &draft);
// Whether `tool` draws with a drag (text and badge are placed by clicks).
bool drawsByDrag(AnnotationTool tool);

} // namespace AnnotationDrag
