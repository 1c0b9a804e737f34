#include "editor/AnnotationPalette.h"

#include <algorithm>

namespace {
const QColor kAnnotationColors[] = {
    QColor(224, 90, 90), QColor(224, 185, 90), QColor(111, 191, 139), QColor(145, 132, 217), QColor(233, 233, 237),
};
} // namespace

QColor annotationColor(qint64 index) { return kAnnotationColors[std::clamp<qint64>(index, 0, 4)]; }

QColor annotationBackdrop() { return QColor(0x16, 0x18, 0x26); }

QColor contrastColor(const AnnotationStyle &style)
{
    const QColor c = annotationColor(style.colorIndex).toRgb();
    const double luma = 0.2126 * c.redF() + 0.7152 * c.greenF() + 0.0722 * c.blueF();
    return luma > 0.6 ? annotationBackdrop() : annotationColor(4);
}
