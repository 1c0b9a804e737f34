#include "ui/CheckerboardView.h"

#include "ui/Theme.h"

#include <QPainter>

CheckerboardView::CheckerboardView(QWidget *parent) : QWidget(parent) {}

void CheckerboardView::paint(QPainter &p, const QRect &rect, Appearance appearance)
{
    const int columns = (rect.width() + kSquare - 1) / kSquare;
    const int rows = (rect.height() + kSquare - 1) / kSquare;
    if (rows <= 0 || columns <= 0)
        return;
    const QColor light = Theme::checkerLight.resolve(appearance);
    const QColor dark = Theme::checkerDark.resolve(appearance);
    for (int i = 0; i < rows; ++i) {
        for (int j = 0; j < columns; ++j)
            p.fillRect(rect.left() + j * kSquare, rect.top() + i * kSquare, kSquare, kSquare,
                       (i + j) % 2 == 0 ? light : dark);
    }
}

void CheckerboardView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paint(p, rect(), effectiveAppearance(this));
}
