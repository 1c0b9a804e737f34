// Clicks, double clicks and hover of an overlay view; drags go to the drag
// state machine.
#include "editor/OverlayAnnotationDelegate.h"
#include "editor/SelectionModel.h"
#include "editor/SelectionOverlayView.h"
#include "editor/WindowPicking.h"

#include <QMouseEvent>

#include <algorithm>
#include <cmath>

namespace {

bool containsHalfOpen(const QRectF &r, QPointF p)
{
    return p.x() >= r.left() && p.x() < r.right() && p.y() >= r.top() && p.y() < r.bottom();
}

} // namespace

void SelectionOverlayView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_pressPoint = event->position();
    m_pressTravel = 0;
    m_dragging = false;
    m_pressWasDoubleClick = false;
}

void SelectionOverlayView::mouseMoveEvent(QMouseEvent *event)
{
    const QPointF p = event->position();
    if (m_pressPoint && (event->buttons() & Qt::LeftButton)) {
        const QPointF travel = p - *m_pressPoint;
        m_pressTravel = std::max(m_pressTravel, std::abs(travel.x()) + std::abs(travel.y()));
        // A hand on a real mouse moves it by a pixel or two while clicking:
        // the drag begins only once the pointer left the click's slop, and
        // then from the press point, so nothing of its way is lost.
        if (!m_dragging && m_pressTravel <= clickSlop)
            return;
        m_dragging = true;
        m_drag.dragChanged(*m_pressPoint, p, bounds());
        return;
    }
    handleHover(p);
}

void SelectionOverlayView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_pressPoint)
        return;
    const QPointF p = event->position();
    const bool wasDrag = m_dragging;
    const bool wasDouble = m_pressWasDoubleClick;
    const QPointF pressedAt = *m_pressPoint;   // a click lands where the button went down
    m_pressPoint.reset();
    m_dragging = false;
    QPointer<SelectionOverlayView> alive(this);
    if (wasDrag)
        m_drag.dragEnded();
    else if (!wasDouble)
        handleTap(pressedAt);
    if (alive && m_model && !m_model->selectionRect())
        handleHover(p);
}

void SelectionOverlayView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_pressPoint = event->position();
    m_dragging = false;
    m_pressWasDoubleClick = true;
    handleDoubleTap(event->position());
}

void SelectionOverlayView::leaveEvent(QEvent *)
{
    handleHover(std::nullopt);
}

void SelectionOverlayView::handleTap(QPointF p)
{
    SelectionModel *model = m_model;
    if (!model)
        return;
    if (model->isColorPickMode()) {
        if (model->onPickColor)
            model->onPickColor(true);
        return;
    }
    if (model->isWindowPickMode() && !model->selectionRect() && !model->draftSelection()) {
        const auto hovered = model->hoveredWindowRect();
        if (model->hoveredWindowScreen() == m_screenIndex && hovered && containsHalfOpen(*hovered, p)) {
            model->setActiveScreenIndex(m_screenIndex);
            model->setSelectionRect(*hovered);
            model->setHoveredWindowRect(std::nullopt);
            model->setHoveredWindowScreen(std::nullopt);
        }
        return;
    }
    if (model->activeScreenIndex() != m_screenIndex)
        return;
    if (auto toolbar = toolbarFrame(); toolbar && containsHalfOpen(*toolbar, p))
        return;
    if (model->expandedSliderLabel())
        model->setExpandedSliderLabel(std::nullopt);
    m_annotations->handleTap(p);
}

void SelectionOverlayView::handleDoubleTap(QPointF p)
{
    SelectionModel *model = m_model;
    if (!model || model->isColorPickMode() || model->activeScreenIndex() != m_screenIndex || model->editingText())
        return;
    if (auto toolbar = toolbarFrame(); toolbar && containsHalfOpen(*toolbar, p))
        return;
    if (m_annotations->handleDoubleTap(p))
        return;
    const auto s = model->selectionRect();
    if (!s || !containsHalfOpen(*s, p))
        return;
    SelectionModel::call(model->onFinish);
}

void SelectionOverlayView::handleHover(std::optional<QPointF> at)
{
    SelectionModel *model = m_model;
    if (!model)
        return;
    setHoverLocation(at);
    if (model->isWindowPickMode() && !model->selectionRect() && !model->draftSelection()) {
        if (at) {
            setCursor(Qt::CrossCursor);
            const auto candidate = WindowPicking::windowAt(model->pickableWindows().value(m_screenIndex), *at);
            if (candidate == model->hoveredWindowRect() && model->hoveredWindowScreen() == m_screenIndex)
                return;
            if (candidate == m_pendingHoverRect)
                return;
            m_windowHoverTimer.stop();
            m_pendingHoverRect = candidate;
            if (model->hoveredWindowRect()) {
                model->setHoveredWindowRect(std::nullopt);
                model->setHoveredWindowScreen(std::nullopt);
            }
            if (candidate)
                m_windowHoverTimer.start();
        } else {
            m_windowHoverTimer.stop();
            m_pendingHoverRect.reset();
            if (model->hoveredWindowScreen() == m_screenIndex) {
                model->setHoveredWindowRect(std::nullopt);
                model->setHoveredWindowScreen(std::nullopt);
            }
        }
        return;
    }
    if (model->activeScreenIndex() != m_screenIndex || m_drag.mode() != OverlayDragMode::none)
        return;
    if (!at) {
        setCursor(Qt::ArrowCursor);
        return;
    }
    if (auto shape = m_annotations->hoverCursor(*at)) {
        setCursor(*shape);
        return;
    }
    const auto s = model->selectionRect();
    if (!model->tool() && s && containsHalfOpen(*s, *at) && !HitTest::corner(*at, *s))
        setCursor(Qt::OpenHandCursor);
    else
        setCursor(Qt::ArrowCursor);
}

void SelectionOverlayView::showWindowHighlight(const QRectF &window)
{
    if (!m_model)
        return;
    m_model->setHoveredWindowRect(window);
    m_model->setHoveredWindowScreen(m_screenIndex);
}
