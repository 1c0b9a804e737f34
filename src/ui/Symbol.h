#pragma once
// Symbols (by their system symbol names, such as "checkmark.circle.fill")
// inside the shared controls, drawn tinted next to text.
#include <QColor>
#include <QSizeF>
#include <QString>

class QPainter;
class QRectF;

// The box a symbol shown at `size` (the point size of the text beside it)
// takes in a row.
QSizeF symbolBoxSize(double size);

// Draws the symbol centred in `box`, tinted with `color`.
void drawSymbol(QPainter &p, const QString &name, const QRectF &box, const QColor &color, double size);
