#pragma once
// Colours the annotations are drawn with. The overlay is always dark, and the
// output is rendered with the same colours so it shows what the user saw.
#include "core/AnnotationStyle.h"

#include <QColor>

// Annotation palette entry `index`, clamped into the palette (a stored style
// may carry an index the editor never writes).
QColor annotationColor(qint64 index);
// Palette.backdrop of the dark appearance (#161826): the text plate and the
// number on light badges.
QColor annotationBackdrop();
// Colour of a badge's number on a disc of the style's colour.
QColor contrastColor(const AnnotationStyle &style);
