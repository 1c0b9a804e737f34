#include "ui/SystemStyle.h"

#include "ui/Theme.h"

#include <QGuiApplication>
#include <QPalette>

namespace SystemStyle {

QColor foreground(Foreground level, Appearance appearance)
{
    const bool dark = appearance == Appearance::dark;
    double alpha = 0.85;
    switch (level) {
    case Foreground::primary:
        alpha = 0.85;
        break;
    case Foreground::secondary:
        alpha = dark ? 0.55 : 0.50;
        break;
    case Foreground::tertiary:
        alpha = dark ? 0.25 : 0.26;
        break;
    case Foreground::quaternary:
        alpha = 0.10;
        break;
    }
    QColor c = dark ? QColor(Qt::white) : QColor(Qt::black);
    c.setAlphaF(float(alpha));
    return c;
}

QColor quaternaryFill(Appearance appearance)
{
    QColor c = appearance == Appearance::dark ? QColor(Qt::white) : QColor(Qt::black);
    c.setAlphaF(appearance == Appearance::dark ? 0.10f : 0.08f);
    return c;
}

QColor separator(Appearance appearance)
{
    QColor c = appearance == Appearance::dark ? QColor(Qt::white) : QColor(Qt::black);
    c.setAlphaF(appearance == Appearance::dark ? 0.10f : 0.10f);
    return c;
}

QColor accent()
{
    return QGuiApplication::palette().color(QPalette::Active, QPalette::Highlight);
}

QColor green(Appearance appearance)
{
    return appearance == Appearance::dark ? QColor(0x30, 0xD1, 0x58) : QColor(0x34, 0xC7, 0x59);
}

QColor red(Appearance appearance)
{
    return appearance == Appearance::dark ? QColor(0xFF, 0x45, 0x3A) : QColor(0xFF, 0x3B, 0x30);
}

QFont font(TextStyle style, QFont::Weight weight)
{
    double size = 13;
    switch (style) {
    case TextStyle::body:
        size = 13;
        break;
    case TextStyle::callout:
        size = 12;
        break;
    case TextStyle::subheadline:
        size = 11;
        break;
    case TextStyle::footnote:
    case TextStyle::caption:
    case TextStyle::caption2:
        size = 10;
        break;
    }
    return Theme::font(size, weight);
}

} // namespace SystemStyle
