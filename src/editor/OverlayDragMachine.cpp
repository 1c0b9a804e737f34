#include "editor/OverlayDragMachine.h"

#include "editor/OverlayAnnotationDelegate.h"
#include "editor/OverlayGeometry.h"
#include "editor/SelectionModel.h"
#include "editor/SelectionOverlayView.h"

namespace {

bool containsHalfOpen(const QRectF &r, QPointF p)
{
    return p.x() >= r.left() && p.x() < r.right() && p.y() >= r.top() && p.y() < r.bottom();
}

} // namespace

void OverlayDragMachine::dragChanged(QPointF start, QPointF current, const QRectF &bounds)
{
    SelectionModel *model = m_view.model();
    if (model->isColorPickMode()) {
        // In colour-pick mode a drag only moves the magnifier.
        m_view.setHoverLocation(current);
        return;
    }
    if (m_mode == OverlayDragMode::none) {
        if (auto toolbar = m_view.toolbarFrame(); toolbar && containsHalfOpen(*toolbar, start))
            return;
        beginDrag(start);
    }
    m_view.setHoverLocation(current);
    updateDrag(start, current, bounds);
}

void OverlayDragMachine::startCreating(QPointF p)
{
    m_view.model()->setSelectedAnnotationID(std::nullopt);
    m_mode = OverlayDragMode::creating;
    Q_UNUSED(p);
}

void OverlayDragMachine::beginDrag(QPointF p)
{
    SelectionModel *model = m_view.model();
    OverlayAnnotationDelegate &annotations = m_view.annotationDelegate();
    if (model->activeScreenIndex() != m_view.screenIndex()) {
        model->activateScreen(m_view.screenIndex());
        startCreating(p);
        return;
    }
    const auto selection = model->selectionRect();
    if (!selection) {
        startCreating(p);
        return;
    }
    const QRectF s = *selection;
    if (model->isSpaceDown()) {
        m_dragOrigin = s;
        m_mode = OverlayDragMode::moving;
        return;
    }
    if (auto mode = annotations.beginHandleDrag(p, m_index)) {
        m_mode = *mode;
        return;
    }
    if (auto c = HitTest::corner(p, s)) {
        m_dragOrigin = s;
        m_corner = *c;
        m_mode = OverlayDragMode::resizing;
        return;
    }
    if (auto mode = annotations.beginAnnotationMove(p, m_index)) {
        m_mode = *mode;
        return;
    }
    if (!containsHalfOpen(s, p)) {
        // The old selection stays until the new one is committed.
        startCreating(p);
        return;
    }
    if (annotations.toolDraws()) {
        model->setSelectedAnnotationID(std::nullopt);
        m_mode = OverlayDragMode::drawing;
        return;
    }
    m_dragOrigin = s;
    m_mode = OverlayDragMode::moving;
}

void OverlayDragMachine::updateDrag(QPointF start, QPointF q, const QRectF &bounds)
{
    SelectionModel *model = m_view.model();
    switch (m_mode) {
    case OverlayDragMode::creating:
        if (model->hoveredWindowRect() || model->hoveredWindowScreen()) {
            model->setHoveredWindowRect(std::nullopt);
            model->setHoveredWindowScreen(std::nullopt);
        }
        // Kept on this display: a drag past its edge stops at the edge.
        model->setDraftSelection(OverlayGeometry::clampedInto(OverlayGeometry::spanned(start, q), bounds));
        break;
    case OverlayDragMode::resizing: {
        const QPointF fixed = HitTest::cornerPoint(m_dragOrigin, HitTest::oppositeCorner(m_corner));
        const QRectF r = OverlayGeometry::clampedInto(OverlayGeometry::spanned(fixed, q), bounds);
        // A corner dragged onto the opposite edge would leave an empty
        // selection: keep the last rectangle that still has an area.
        if (r.width() >= 1 && r.height() >= 1)
            model->setSelectionRect(r);
        break;
    }
    case OverlayDragMode::moving:
        model->setSelectionRect(OverlayGeometry::movedInto(m_dragOrigin.translated(q - start), bounds));
        break;
    case OverlayDragMode::movingAnnotation:
    case OverlayDragMode::resizingAnnotation:
    case OverlayDragMode::movingEndpoint:
    case OverlayDragMode::rotatingAnnotation:
    case OverlayDragMode::drawing:
        m_view.annotationDelegate().updateAnnotationDrag(m_mode, m_index, start, q);
        break;
    case OverlayDragMode::none:
        break;
    }
}

void OverlayDragMachine::dragEnded()
{
    if (m_view.model()->isColorPickMode())
        return;
    endDrag();
}

void OverlayDragMachine::endDrag()
{
    SelectionModel *model = m_view.model();
    switch (m_mode) {
    case OverlayDragMode::creating: {
        const auto draft = model->draftSelection();
        if (draft && draft->width() > 4 && draft->height() > 4) {
            model->setSelectionRect(*draft);
            if (model->autoEnterScrollOnSelection()) {
                model->setAutoEnterScrollOnSelection(false);
                SelectionModel::call(model->onScrollCapture);
            }
            if (model->autoAIOnSelection()) {
                model->setAutoAIOnSelection(false);
                SelectionModel::call(model->onAIProcess);
            }
        }
        model->setDraftSelection(std::nullopt);
        break;
    }
    case OverlayDragMode::movingAnnotation:
    case OverlayDragMode::resizingAnnotation:
    case OverlayDragMode::movingEndpoint:
    case OverlayDragMode::rotatingAnnotation:
    case OverlayDragMode::drawing:
        m_view.annotationDelegate().endAnnotationDrag(m_mode, m_index);
        break;
    case OverlayDragMode::resizing:
    case OverlayDragMode::moving:
    case OverlayDragMode::none:
        break;
    }
    m_mode = OverlayDragMode::none;
}
