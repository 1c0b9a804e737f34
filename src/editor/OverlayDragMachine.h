#pragma once
// The one drag state machine of an overlay view: a new selection, moving or
// resizing the selection, and (through the annotation delegate) drawing,
// moving, resizing and rotating annotations. The mode is chosen at the first
// change of a drag and kept until it ends.
#include "editor/OverlayHitTest.h"

#include <QPointF>
#include <QRectF>

class SelectionOverlayView;

enum class OverlayDragMode {
    creating,            // a new selection from the drag's start
    resizing,            // the selection by one corner
    movingAnnotation,    // delegate
    resizingAnnotation,  // delegate
    movingEndpoint,      // delegate
    rotatingAnnotation,  // delegate
    none,
    moving,              // the selection
    drawing,             // delegate: a new annotation with the current tool
};

class OverlayDragMachine {
public:
    explicit OverlayDragMachine(SelectionOverlayView &view) : m_view(view) {}

    OverlayDragMode mode() const { return m_mode; }
    // The selection as it was when a move or resize began.
    QRectF dragOrigin() const { return m_dragOrigin; }

    // A change of the drag that started at `start`, now at `current`, on a
    // view whose rectangle is `bounds`.
    void dragChanged(QPointF start, QPointF current, const QRectF &bounds);
    void dragEnded();

private:
    void beginDrag(QPointF p);
    void updateDrag(QPointF start, QPointF current, const QRectF &bounds);
    void endDrag();
    void startCreating(QPointF p);

    SelectionOverlayView &m_view;
    OverlayDragMode m_mode = OverlayDragMode::none;
    HitTest::Corner m_corner = HitTest::Corner::topLeft;
    qsizetype m_index = -1;
    QRectF m_dragOrigin;
};
