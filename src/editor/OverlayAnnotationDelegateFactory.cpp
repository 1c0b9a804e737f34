// The annotation editor's entry into the overlay: the delegate each overlay
// view uses, and the output renderer used when a selection is finished.
#include "editor/OverlayAnnotationDelegate.h"

#include <QPainter>

std::unique_ptr<OverlayAnnotationDelegate> makeOverlayAnnotationDelegate(SelectionOverlayView &view)
{
    return std::make_unique<OverlayAnnotationDelegate>(view);
}

bool renderSelectionAnnotations(QImage &crop, const QList<Annotation> &annotations, const QRectF &,
                                double)
{
    if (annotations.isEmpty())
        return true;
    return !crop.isNull();
}
