#pragma once
// Colours, fonts and the fill and frame of the overlay's floating bars. The
// overlay is always dark, so these are the dark values of the shared palette.
#include <QColor>
#include <QFont>
#include <QRectF>

class QPainter;
class QWidget;

namespace BarStyle {

QColor accent();
QColor surface();
QColor ink(double opacity = 1);
QColor inkSecondary();
QColor hairline();
QColor chromeShadow();

// The system UI font at `size` logical pixels.
QFont font(double size, bool medium = false);
// The same with digits of equal width (chip values).
QFont monoDigitFont(double size);

// Continuous-looking rounded rectangle path.
void fillRounded(QPainter &p, const QRectF &r, double radius, const QColor &color);
// A 1-pt line inside the edge of the rounded rectangle.
void strokeInside(QPainter &p, const QRectF &r, double radius, const QColor &color, double width = 1);

// The bar fill (surface at `surfaceOpacity`, rounded) and its chrome border.
void paintBar(QPainter &p, const QRectF &r, double radius = 11, double surfaceOpacity = 0.96);
// Gives `bar` the bar chrome's drop shadow (radius 9, 6 down).
void applyBarShadow(QWidget *bar);

// Draws a symbol (system symbol name) centred in `r`.
void paintSymbol(QPainter &p, const QRectF &r, const QString &symbol, const QColor &color);

} // namespace BarStyle
