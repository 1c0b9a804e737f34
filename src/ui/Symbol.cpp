#include "ui/Symbol.h"

#include "core/SymbolIcon.h"

#include <QPainter>
#include <QRectF>

QSizeF symbolBoxSize(double size)
{
    // The icon font's glyphs keep a margin inside their square, so the box is
    // a little larger than the text size to make the symbol read as tall as
    // the letters beside it.
    return QSizeF(size * 1.2, size * 1.2);
}

void drawSymbol(QPainter &p, const QString &name, const QRectF &box, const QColor &color, double)
{
    if (name.isEmpty())
        return;
    SymbolIcon::paint(p, box, name, color);
}
