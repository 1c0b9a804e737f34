#pragma once
// Everything the overlay view does with annotations goes through this
// delegate, so the selection session works on its own and the annotation
// editor plugs in at one place. The base class does nothing: with it the
// overlay selects, moves and resizes areas and finishes without annotations.
#include "editor/Annotation.h"

#include <QCursor>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QRectF>

#include <memory>
#include <optional>

class QPainter;
class QWidget;
class SelectionOverlayView;
enum class OverlayDragMode;

class OverlayAnnotationDelegate {
public:
    explicit OverlayAnnotationDelegate(SelectionOverlayView &view) : m_view(view) {}
    virtual ~OverlayAnnotationDelegate() = default;

    // Painted over the frozen picture and under the selection's frame: the
    // annotations (clipped to the shown selection), then the handles of the
    // selected annotation.
    virtual void paintAnnotations(QPainter &, const QRectF & /*selection*/) {}

    // Drag start, before the selection's corners are tried: a handle of the
    // selected annotation under p (endpoint, rotation or corner handle). The
    // mode to start (index set), or none to go on.
    virtual std::optional<OverlayDragMode> beginHandleDrag(QPointF /*p*/, qsizetype & /*index*/) { return std::nullopt; }
    // Drag start, after the selection's corners: the selected annotation is the
    // topmost one under p, so it moves (movingAnnotation, index set).
    virtual std::optional<OverlayDragMode> beginAnnotationMove(QPointF /*p*/, qsizetype & /*index*/) { return std::nullopt; }
    // Drag start inside the selection, when nothing above took the drag:
    // whether the current tool draws a new annotation (mode `drawing`).
    virtual bool toolDraws() const { return false; }
    // A change of an annotation drag (moving/resizing/endpoint/rotating/drawing).
    virtual void updateAnnotationDrag(OverlayDragMode, qsizetype /*index*/, QPointF /*start*/, QPointF /*current*/) {}
    virtual void endAnnotationDrag(OverlayDragMode, qsizetype /*index*/) {}

    // Single click inside the active display after the session-level rules
    // (colour pick, window pick, toolbar): true when the click was used up
    // (text editing, annotation selection, creating text or badges).
    virtual bool handleTap(QPointF /*p*/) { return false; }
    // Double click: true when it opened an annotation for editing or must not
    // finish the session (text and badge tools).
    virtual bool handleDoubleTap(QPointF /*p*/) { return false; }
    // Cursor for hovering p on the active display, or none for the
    // session-level rules.
    virtual std::optional<Qt::CursorShape> hoverCursor(QPointF /*p*/) { return std::nullopt; }

    // The toolbar group widget (tool strip, pickers, property bar), made a
    // child of the view and placed by it; null for none.
    virtual QWidget *createToolbarGroup(QWidget * /*parent*/) { return nullptr; }
    // The in-place text editor widget, or null.
    virtual QWidget *createTextEditor(QWidget * /*parent*/) { return nullptr; }

protected:
    SelectionOverlayView &m_view;
};

// The delegate every overlay view uses (OverlayAnnotationDelegateFactory.cpp).
std::unique_ptr<OverlayAnnotationDelegate> makeOverlayAnnotationDelegate(SelectionOverlayView &view);

// Draws `annotations` into `crop` (the frozen pixels under `selection`, at
// `scale` pixels per point; `selection` is the crop's own rectangle in overlay
// points). False when the drawing could not be made.
bool renderSelectionAnnotations(QImage &crop, const QList<Annotation> &annotations, const QRectF &selection,
                                double scale);
