#include "editor/toolbar/BarStyle.h"

#include "ui/Shapes.h"
#include "ui/Symbol.h"
#include "ui/Theme.h"

#include <QGraphicsDropShadowEffect>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>

namespace BarStyle {
namespace {
// The overlay forces the dark appearance.
QColor dark(const ThemeColor &c) { return c.resolve(Appearance::dark); }
} // namespace

QColor accent() { return dark(Theme::accent); }
QColor surface() { return dark(Theme::surface); }
QColor ink(double opacity) { return dark(Theme::text.withOpacity(opacity)); }
QColor inkSecondary() { return dark(Theme::textGrey); }
QColor hairline() { return dark(Theme::barChrome.border); }
QColor chromeShadow() { return dark(Theme::barChrome.shadow); }

QFont font(double size, bool medium) { return Theme::font(size, medium ? Theme::weightMedium : Theme::weightRegular); }

QFont monoDigitFont(double size)
{
    // The system sans faces here (DejaVu, Noto) draw every digit on the same
    // advance, which is what keeps a chip's width steady while its value moves.
    return font(size);
}

void fillRounded(QPainter &p, const QRectF &r, double radius, const QColor &color)
{
    p.fillPath(continuousRoundedRect(r, radius), color);
}

void strokeInside(QPainter &p, const QRectF &r, double radius, const QColor &color, double width)
{
    ::strokeInside(p, r, radius, color, width);
}

void paintBar(QPainter &p, const QRectF &r, double radius, double surfaceOpacity)
{
    QColor fill = surface();
    fill.setAlphaF(float(surfaceOpacity));
    fillRounded(p, r, radius, fill);
    BarStyle::strokeInside(p, r, radius, hairline());
}

void applyBarShadow(QWidget *bar)
{
    auto *effect = new QGraphicsDropShadowEffect(bar);
    effect->setColor(chromeShadow());
    effect->setBlurRadius(2 * Theme::barChrome.shadowRadius); // Qt's blur radius spans about twice a shadow radius
    effect->setOffset(0, Theme::barChrome.shadowY);
    bar->setGraphicsEffect(effect);
}

void paintSymbol(QPainter &p, const QRectF &r, const QString &symbol, const QColor &color)
{
    drawSymbol(p, symbol, r, color, r.height());
}

} // namespace BarStyle
