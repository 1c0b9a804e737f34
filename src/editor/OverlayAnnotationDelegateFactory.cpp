// The annotation editor's entry into the overlay: the delegate each overlay
// view uses, and the output renderer used when a selection is finished.
#include "editor/OverlayAnnotationDelegate.h"

#include "editor/AnnotationOverlayDelegate.h"
#include "editor/AnnotationRenderer.h"

std::unique_ptr<OverlayAnnotationDelegate> makeOverlayAnnotationDelegate(SelectionOverlayView &view)
{
    return std::make_unique<AnnotationOverlayDelegate>(view);
}

bool renderSelectionAnnotations(QImage &crop, const QList<Annotation> &annotations, const QRectF &selection,
                                double scale)
{
    if (annotations.isEmpty())
        return true;
    QImage drawn = renderAnnotations(crop, annotations, selection, scale);
    if (drawn.isNull())
        return false;
    crop = std::move(drawn);
    return true;
}
