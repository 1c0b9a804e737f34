#include "editor/AnnotationOverlayDelegate.h"

#include "editor/AnnotationDrag.h"
#include "editor/AnnotationGeometry.h"
#include "editor/AnnotationRenderer.h"
#include "editor/AnnotationTextEditor.h"
#include "editor/AnnotationToolbarGroup.h"
#include "editor/OverlayDragMachine.h"
#include "editor/OverlayHitTest.h"
#include "editor/SelectionModel.h"
#include "editor/SelectionOverlayView.h"
#include "editor/SelectionToolbarSession.h"
#include "editor/toolbar/SliderPopover.h"
#include "ui/HoverTip.h"
#include "ui/Shapes.h"
#include "ui/Theme.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <numbers>

namespace {

QColor accent() { return Theme::accent.resolve(Appearance::dark); }

bool insideHalfOpen(const QRectF &r, QPointF p) { return HitTest::insideHalfOpen(r, p); }

void drawHandle(QPainter &p, QPointF at)
{
    p.fillPath(continuousRoundedRect(QRectF(at.x() - 5, at.y() - 5, 10, 10), 2), accent());
}

} // namespace

AnnotationOverlayDelegate::AnnotationOverlayDelegate(SelectionOverlayView &view)
    : OverlayAnnotationDelegate(view), m_session(new SelectionToolbarSession(view.model(), &view))
{
    QObject::connect(view.model(), &SelectionModel::changed, &view, [this] { syncTextEditor(); });
}

AnnotationOverlayDelegate::~AnnotationOverlayDelegate() = default;

SelectionModel &AnnotationOverlayDelegate::model() const { return *m_view.model(); }

// --- Drawing -------------------------------------------------------------------

void AnnotationOverlayDelegate::paintAnnotations(QPainter &painter, const QRectF &selection)
{
    SelectionModel &m = model();
    CanvasInputs in;
    in.baseImage = &m_view.baseImage();
    in.screenScale = m_view.screenScale();
    in.cache = &m_mosaicCache;
    in.layers = &m_layers;
    in.isEditingLabel = [&m](const Annotation &a) {
        const auto &session = m.editingText();
        if (!session)
            return false;
        const auto *badge = std::get_if<SelectionModel::TextEditingSession::BadgeLabel>(&session->target);
        return badge && badge->badgeID == a.id;
    };
    drawCanvasAnnotations(painter, selection, m.annotations(), m.draftAnnotation(), in);
    if (const auto i = m.selectedAnnotationIndex())
        paintSelectedChrome(painter, m.annotations()[*i]);
}

void AnnotationOverlayDelegate::paintSelectedChrome(QPainter &p, const Annotation &a)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF outline = annotationBounds(a).adjusted(-5.6, -5.6, 5.6, 5.6);
    {
        p.save();
        const QPointF c = outline.center();
        p.translate(c);
        p.rotate(a.rotation * 180 / std::numbers::pi);
        p.translate(-c);
        QPen pen(accent(), 1, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
        pen.setMiterLimit(10);
        pen.setDashPattern({4, 3}); // at width 1: 4 on, 3 off
        p.strokePath(continuousRoundedRect(outline, 4), pen);
        p.restore();
    }
    const QRectF box = a.box();
    switch (a.tool) {
    case AnnotationTool::rect:
    case AnnotationTool::ellipse:
    case AnnotationTool::mosaic:
        for (HitTest::Corner c : HitTest::allCorners)
            drawHandle(p, rotatedAbout(HitTest::cornerPoint(box, c), box.center(), a.rotation));
        break;
    case AnnotationTool::arrow:
    case AnnotationTool::line:
        drawHandle(p, a.start);
        drawHandle(p, a.end);
        break;
    default:
        break;
    }
    if (a.tool == AnnotationTool::rect || a.tool == AnnotationTool::ellipse) {
        const QPointF top = rotatedAbout(QPointF(box.center().x(), box.top()), box.center(), a.rotation);
        const QPointF handle = HitTest::rotationHandlePoint(a);
        p.setPen(QPen(accent(), 1));
        p.drawLine(top, handle);
        QPainterPath disc;
        disc.addEllipse(handle, 5, 5);
        p.fillPath(disc, accent());
    }
    p.restore();
}

// --- Drags ---------------------------------------------------------------------

std::optional<OverlayDragMode> AnnotationOverlayDelegate::beginHandleDrag(QPointF p, qsizetype &index)
{
    SelectionModel &m = model();
    const auto i = m.selectedAnnotationIndex();
    if (!i)
        return std::nullopt;
    const Annotation &a = m.annotations()[*i];
    const auto grab = AnnotationDrag::grabHandle(a, p);
    if (!grab)
        return std::nullopt;
    index = *i;
    m_dragOriginAnnotation = a;
    switch (grab->kind) {
    case AnnotationDrag::Grab::Kind::endpoint:
        m_endpointIsStart = grab->isStart;
        return OverlayDragMode::movingEndpoint;
    case AnnotationDrag::Grab::Kind::rotation:
        return OverlayDragMode::rotatingAnnotation;
    case AnnotationDrag::Grab::Kind::corner:
        m_resizeCorner = grab->corner;
        return OverlayDragMode::resizingAnnotation;
    }
    return std::nullopt;
}

std::optional<OverlayDragMode> AnnotationOverlayDelegate::beginAnnotationMove(QPointF p, qsizetype &index)
{
    SelectionModel &m = model();
    const auto hit = HitTest::annotationAt(m.annotations(), p);
    // An unselected annotation is never dragged directly: it is selected by a click first.
    if (!hit || m.annotations()[*hit].id != m.selectedAnnotationID())
        return std::nullopt;
    index = *hit;
    m_dragOriginAnnotation = m.annotations()[*hit];
    m_view.setCursor(Qt::ClosedHandCursor);
    return OverlayDragMode::movingAnnotation;
}

bool AnnotationOverlayDelegate::toolDraws() const
{
    const auto tool = model().tool();
    return tool && AnnotationDrag::drawsByDrag(*tool);
}

void AnnotationOverlayDelegate::updateAnnotationDrag(OverlayDragMode mode, qsizetype index, QPointF start, QPointF q)
{
    SelectionModel &m = model();
    const bool inList = index >= 0 && index < m.annotations().size();
    switch (mode) {
    case OverlayDragMode::movingAnnotation:
        if (m_dragOriginAnnotation && inList)
            m.replaceAnnotation(index, AnnotationDrag::moved(*m_dragOriginAnnotation, q - start));
        break;
    case OverlayDragMode::resizingAnnotation:
        if (m_dragOriginAnnotation && inList)
            m.replaceAnnotation(index, AnnotationDrag::resized(*m_dragOriginAnnotation, m_resizeCorner, q));
        break;
    case OverlayDragMode::rotatingAnnotation:
        if (m_dragOriginAnnotation && inList)
            m.replaceAnnotation(index, AnnotationDrag::rotated(*m_dragOriginAnnotation, q));
        break;
    case OverlayDragMode::movingEndpoint:
        if (inList)
            m.replaceAnnotation(index, AnnotationDrag::withEndpoint(m.annotations()[index], m_endpointIsStart, q));
        break;
    case OverlayDragMode::drawing:
        if (const auto tool = m.tool())
            m.setDraftAnnotation(AnnotationDrag::drawingStep(m.draftAnnotation(), *tool, start, q, m.style()));
        break;
    default:
        break;
    }
}

void AnnotationOverlayDelegate::endAnnotationDrag(OverlayDragMode mode, qsizetype)
{
    SelectionModel &m = model();
    switch (mode) {
    case OverlayDragMode::movingAnnotation:
        m_dragOriginAnnotation.reset();
        m_view.setCursor(Qt::OpenHandCursor);
        break;
    case OverlayDragMode::resizingAnnotation:
    case OverlayDragMode::movingEndpoint:
    case OverlayDragMode::rotatingAnnotation:
        m_dragOriginAnnotation.reset();
        break;
    case OverlayDragMode::drawing:
        if (const auto draft = m.draftAnnotation(); draft && AnnotationDrag::acceptsDraft(*draft))
            m.appendAnnotation(*draft);
        m.setDraftAnnotation(std::nullopt);
        break;
    default:
        break;
    }
}

// --- Clicks and hover ------------------------------------------------------------

std::optional<QRectF> AnnotationOverlayDelegate::editorBox() const
{
    const auto &session = model().editingText();
    if (!session)
        return std::nullopt;
    return ::editorBox(session->origin, session->text, session->style, session->maxWidth);
}

bool AnnotationOverlayDelegate::handleTap(QPointF p)
{
    SelectionModel &m = model();
    if (m.editingText()) {
        // A click while editing never selects or creates anything.
        if (const auto box = editorBox(); box && !insideHalfOpen(*box, p))
            m.commitTextEditing();
        return true;
    }
    const auto s = m.selectionRect();
    if (!s || !insideHalfOpen(*s, p))
        return false;
    if (const auto hit = HitTest::annotationAt(m.annotations(), p)) {
        const Annotation &a = m.annotations()[*hit];
        const auto tool = m.tool();
        const bool editsThis = (tool == AnnotationTool::text && a.tool == AnnotationTool::text) ||
                               (tool == AnnotationTool::badge && a.tool == AnnotationTool::badge);
        if (editsThis && m.selectedAnnotationID() == a.id)
            m.beginEditingAnnotation(*hit);
        else
            m.setSelectedAnnotationID(a.id);
        return true;
    }
    if (m.selectedAnnotationID()) {
        m.setSelectedAnnotationID(std::nullopt);
        return true;
    }
    if (m.tool() == AnnotationTool::badge)
        m.addBadge(p, *s);
    else if (m.tool() == AnnotationTool::text)
        m.beginNewText(p, std::max(80.0, s->right() - p.x() - 8));
    return true;
}

bool AnnotationOverlayDelegate::handleDoubleTap(QPointF p)
{
    SelectionModel &m = model();
    if (const auto hit = HitTest::annotationAt(m.annotations(), p)) {
        const AnnotationTool tool = m.annotations()[*hit].tool;
        if (tool == AnnotationTool::text || tool == AnnotationTool::badge) {
            m.beginEditingAnnotation(*hit);
            return true;
        }
    }
    // The text and badge tools place things with clicks: a double click never finishes.
    return m.tool() == AnnotationTool::text || m.tool() == AnnotationTool::badge;
}

std::optional<Qt::CursorShape> AnnotationOverlayDelegate::hoverCursor(QPointF p)
{
    SelectionModel &m = model();
    const auto selected = m.selectedAnnotationIndex();
    if (selected && HitTest::isOnHandle(m.annotations()[*selected], p))
        return Qt::CrossCursor;
    if (const auto hit = HitTest::annotationAt(m.annotations(), p); hit && m.annotations()[*hit].id == m.selectedAnnotationID())
        return Qt::OpenHandCursor;
    return std::nullopt;
}

// --- Widgets -----------------------------------------------------------------------

QWidget *AnnotationOverlayDelegate::createToolbarGroup(QWidget *parent)
{
    SelectionOverlayView *view = &m_view;
    m_toolbarGroup = new AnnotationToolbarGroup(
        m_session, [view] { view->toggleTemplatePicker(); },
        [view] { return view->model() && view->model()->isRecordMode(); }, parent);
    m_toolbarGroup->setRecordingStart([view] {
        if (view->model() && view->model()->onStartRecording)
            view->model()->onStartRecording();
    });
    // The bars' hover tips show over the whole view (once per view).
    if (!HoverTipOverlay::of(parent))
        new HoverTipOverlay(parent);
    // The slider popover floats over the whole view, next to its chip.
    m_popover = new SliderPopoverHost(parent);
    QObject::connect(m_session, &ToolbarSession::changed, m_popover, [this] {
        // After the view has placed the group for this change.
        QMetaObject::invokeMethod(m_popover, &SliderPopoverHost::refresh, Qt::QueuedConnection);
    });
    return m_toolbarGroup;
}

QWidget *AnnotationOverlayDelegate::createTextEditor(QWidget *parent)
{
    SelectionModel *m = m_view.model();
    m_textLayer = new TextEditorLayer(
        [m] { return m && m->editingText() ? m->editingText()->text : QString(); },
        [m](const QString &text) {
            if (!m || !m->editingText())
                return;
            auto session = *m->editingText();
            session.text = text;
            m->setEditingText(session);
        },
        parent);
    syncTextEditor();
    return m_textLayer;
}

void AnnotationOverlayDelegate::syncTextEditor()
{
    if (!m_textLayer || !m_view.model())
        return;
    const SelectionModel &m = model();
    const auto &session = m.editingText();
    if (session && m.activeScreenIndex() == m_view.screenIndex())
        m_textLayer->showSession(session->origin, session->text, session->style, session->maxWidth);
    else
        m_textLayer->hideSession();
}
