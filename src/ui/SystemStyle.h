#pragma once
// The desktop's standard foreground levels, fills and text styles, for the
// settings widgets, which draw like ordinary desktop forms rather than with
// the app's palette.
//
// Levels are black (light) or white (dark) at falling opacity, so they read
// the same on any window colour; the accent is the desktop's highlight.
#include "ui/Appearance.h"

#include <QColor>
#include <QFont>

class QWidget;

namespace SystemStyle {

enum class Foreground { primary, secondary, tertiary, quaternary };

QColor foreground(Foreground level, Appearance appearance);
// The faintest fill, behind small chips and key caps.
QColor quaternaryFill(Appearance appearance);
QColor separator(Appearance appearance);
// The desktop's accent (the palette's highlight colour).
QColor accent();
QColor green(Appearance appearance);
QColor red(Appearance appearance);

enum class TextStyle { body, callout, subheadline, footnote, caption, caption2 };
// The system font in the given text style (sizes in logical pixels).
QFont font(TextStyle style, QFont::Weight weight = QFont::Normal);

} // namespace SystemStyle
