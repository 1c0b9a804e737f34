#include "editor/toolbar/BarStyle.h"

#include "core/SymbolIcon.h"

#include <QFontDatabase>
#include <QGraphicsDropShadowEffect>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>

namespace BarStyle {

QColor accent() { return QColor(0x91, 0x84, 0xD9); }
QColor surface() { return QColor(0x23, 0x25, 0x32); }
QColor ink(double opacity)
{
    QColor c(0xE9, 0xE9, 0xED);
    c.setAlphaF(float(opacity));
    return c;
}
QColor inkSecondary() { return QColor(0xCF, 0xD3, 0xE5); }
QColor hairline() { return QColor(0x59, 0x5D, 0x6C); }
QColor chromeShadow() { return QColor(0, 0, 0, 140); }

QFont font(double size, bool medium)
{
    QFont f = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    f.setPixelSize(qMax(1, qRound(size)));
    f.setWeight(medium ? QFont::Medium : QFont::Normal);
    return f;
}

QFont monoDigitFont(double size)
{
    // The system sans faces here (DejaVu, Noto) draw every digit on the same
    // advance, which is what keeps a chip's width steady while its value moves.
    return font(size);
}

void fillRounded(QPainter &p, const QRectF &r, double radius, const QColor &color)
{
    QPainterPath path;
    path.addRoundedRect(r, radius, radius);
    p.fillPath(path, color);
}

void strokeInside(QPainter &p, const QRectF &r, double radius, const QColor &color, double width)
{
    const double h = width / 2;
    QPainterPath path;
    path.addRoundedRect(r.adjusted(h, h, -h, -h), std::max(0.0, radius - h), std::max(0.0, radius - h));
    QPen pen(color, width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    p.strokePath(path, pen);
}

void paintBar(QPainter &p, const QRectF &r, double radius, double surfaceOpacity)
{
    QColor fill = surface();
    fill.setAlphaF(float(surfaceOpacity));
    fillRounded(p, r, radius, fill);
    strokeInside(p, r, radius, hairline());
}

void applyBarShadow(QWidget *bar)
{
    auto *effect = new QGraphicsDropShadowEffect(bar);
    effect->setColor(chromeShadow());
    effect->setBlurRadius(18); // Qt's blur radius is about twice a shadow radius
    effect->setOffset(0, 6);
    bar->setGraphicsEffect(effect);
}

void paintSymbol(QPainter &p, const QRectF &r, const QString &symbol, const QColor &color)
{
    SymbolIcon::paint(p, r, symbol, color);
}

} // namespace BarStyle
