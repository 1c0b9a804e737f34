#pragma once
// Text of text annotations, badge numbers and badge labels: one layout routine
// measures and draws, so hit boxes, the in-place editor and the output agree.
//
// Sizes are in the painter's units (overlay points on screen, pixels in the
// output). Fonts are resolved against a fixed 72-dpi reference device, so a
// font "of size s" is s units tall whatever the screen's dpi says.
#include <QFont>
#include <QSizeF>
#include <QString>
#include <optional>

class QPainter;
class QPointF;

namespace AnnotationText {

// The system font at `size` units, medium weight when `medium`, else regular.
QFont font(double size, bool medium);

// Bounding size of `text` wrapped at `maxWidth` (no wrapping when absent).
QSizeF measure(const QString &text, const QFont &font, std::optional<double> maxWidth);

// Natural (unwrapped) size of one run of text, e.g. a badge number.
QSizeF naturalSize(const QString &text, const QFont &font);

// Draws `text` with its top-left corner at `topLeft`, wrapped exactly as measure() wraps it.
void draw(QPainter &painter, const QString &text, const QFont &font, const QPointF &topLeft,
          std::optional<double> maxWidth);

// Height of a single space set in `font` (a line's height).
double spaceHeight(const QFont &font);

// Width of one line as the editor measures it (an empty line counts as one space).
double lineWidth(const QString &line, const QFont &font);

} // namespace AnnotationText
