#include "ui/Symbol.h"

#include <QPainter>
#include <QRectF>

QSizeF symbolBoxSize(double size)
{
    // Symbols sit a little wider than tall beside text of the same size.
    return QSizeF(size * 1.2, size * 1.2);
}

void drawSymbol(QPainter &, const QString &, const QRectF &, const QColor &, double)
{
    // Drawn through the shared symbol table once it is available.
}
