#include "editor/AnnotationPalette.h"

#include "ui/Theme.h"

#include <algorithm>

QColor annotationColor(qint64 index)
{
    return Theme::annotationColor(int(std::clamp<qint64>(index, 0, AnnotationStyle::paletteSize - 1)));
}

// The output is rendered with the overlay's dark appearance, so the saved
// image shows the plate and badge numbers the user saw.
QColor annotationBackdrop() { return Theme::background.resolve(Appearance::dark); }

QColor contrastColor(const AnnotationStyle &style)
{
    const QColor c = annotationColor(style.colorIndex).toRgb();
    const double luma = 0.2126 * c.redF() + 0.7152 * c.greenF() + 0.0722 * c.blueF();
    return luma > 0.6 ? annotationBackdrop() : annotationColor(4);
}
