#pragma once
// The annotation editor inside an overlay view: draws the annotations and the
// selected one's chrome, drives annotation drags, clicks and hover, and owns
// the toolbar group and the in-place text editor of its view.
#include "editor/AnnotationCanvas.h"
#include "editor/AnnotationTextEditor.h"
#include "editor/AnnotationToolbarGroup.h"
#include "editor/OverlayAnnotationDelegate.h"
#include "editor/OverlayHitTest.h"

#include <QPointer>

class SelectionModel;
class SelectionToolbarSession;
class SliderPopoverHost;

class AnnotationOverlayDelegate : public OverlayAnnotationDelegate {
public:
    explicit AnnotationOverlayDelegate(SelectionOverlayView &view);
    ~AnnotationOverlayDelegate() override;

    void paintAnnotations(QPainter &painter, const QRectF &selection) override;
    std::optional<OverlayDragMode> beginHandleDrag(QPointF p, qsizetype &index) override;
    std::optional<OverlayDragMode> beginAnnotationMove(QPointF p, qsizetype &index) override;
    bool toolDraws() const override;
    void updateAnnotationDrag(OverlayDragMode mode, qsizetype index, QPointF start, QPointF current) override;
    void endAnnotationDrag(OverlayDragMode mode, qsizetype index) override;
    bool handleTap(QPointF p) override;
    bool handleDoubleTap(QPointF p) override;
    std::optional<Qt::CursorShape> hoverCursor(QPointF p) override;
    QWidget *createToolbarGroup(QWidget *parent) override;
    QWidget *createTextEditor(QWidget *parent) override;

    MosaicPreviewCache &mosaicCache() { return m_mosaicCache; }
    TextEditorLayer *textEditorLayer() const { return m_textLayer; }
    AnnotationToolbarGroup *toolbarGroup() const { return m_toolbarGroup; }
    // The open editor's box (a click inside keeps it open), when one is open.
    std::optional<QRectF> editorBox() const;

private:
    SelectionModel &model() const;
    void paintSelectedChrome(QPainter &painter, const Annotation &a);
    void syncTextEditor();

    MosaicPreviewCache m_mosaicCache;
    AnnotationLayerCache m_layers;
    std::optional<Annotation> m_dragOriginAnnotation;
    HitTest::Corner m_resizeCorner = HitTest::Corner::topLeft;
    bool m_endpointIsStart = true;
    SelectionToolbarSession *m_session = nullptr;
    QPointer<AnnotationToolbarGroup> m_toolbarGroup;
    QPointer<TextEditorLayer> m_textLayer;
    SliderPopoverHost *m_popover = nullptr;
};
