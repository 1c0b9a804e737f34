#pragma once
// The palette every window of the app draws with: named colours, the two
// font weights of the shared controls and the chrome styles of bars, panels
// and tips.
//
// Most colours have a light and a dark value; a `ThemeColor` holds both and
// picks one each time it is resolved, against the appearance of the widget
// that draws (see Appearance.h). So a window that forces dark always gets the
// dark values and one that follows the system gets the system's.
//
// Usage:  p.fillRect(r, Theme::surface.resolve(this));
//         p.setPen(Theme::text55.resolve(Appearance::dark));
#include "ui/Appearance.h"

#include <QColor>
#include <QFont>
#include <QPalette>
#include <array>

class QWidget;

class ThemeColor {
public:
    // Both values as 0xAARRGGBB.
    constexpr ThemeColor(QRgb light, QRgb dark) : m_light(light), m_dark(dark) {}
    // A fixed colour, the same in both appearances.
    constexpr explicit ThemeColor(QRgb both) : m_light(both), m_dark(both) {}

    QColor resolve(Appearance appearance) const
    {
        return QColor::fromRgba(appearance == Appearance::dark ? m_dark : m_light);
    }
    // Against the appearance the widget draws with.
    QColor resolve(const QWidget *widget) const { return resolve(effectiveAppearance(widget)); }

    // The same colour with its opacity multiplied by `opacity` in both
    // appearances, so a variant keeps following its base.
    constexpr ThemeColor withOpacity(double opacity) const
    {
        return ThemeColor(scaleAlpha(m_light, opacity), scaleAlpha(m_dark, opacity));
    }

    constexpr QRgb lightRgba() const { return m_light; }
    constexpr QRgb darkRgba() const { return m_dark; }
    constexpr bool operator==(const ThemeColor &) const = default;

private:
    static constexpr QRgb scaleAlpha(QRgb c, double opacity)
    {
        const double a = double(qAlpha(c)) * opacity + 0.5;
        const int alpha = a < 0 ? 0 : (a > 255 ? 255 : int(a));
        return qRgba(qRed(c), qGreen(c), qBlue(c), alpha);
    }
    QRgb m_light;
    QRgb m_dark;
};

// Border, shadow colour, shadow blur radius and downward shadow offset of the
// frame drawn around bars, panels and tips (ChromeBackground.h draws it).
struct ChromeStyle {
    ThemeColor border;
    ThemeColor shadow;
    double shadowRadius;
    double shadowY;
};

namespace Theme {

constexpr QRgb opaque(QRgb rgb) { return rgb | 0xFF000000u; }
constexpr QRgb blackAt(double opacity) { return qRgba(0, 0, 0, int(opacity * 255 + 0.5)); }

// Appearance-dependent colours (light, dark).
inline constexpr ThemeColor background{opaque(0xF5F5FA), opaque(0x161826)};
inline constexpr ThemeColor backgroundAlt{opaque(0xEDEFF8), opaque(0x1B1D2C)};
inline constexpr ThemeColor surface{opaque(0xFFFFFF), opaque(0x232532)};
inline constexpr ThemeColor surfaceSunken{opaque(0xE7E9F4), opaque(0x1E2030)};
inline constexpr ThemeColor text{opaque(0x1F2029), opaque(0xE9E9ED)};
inline constexpr ThemeColor textGrey{opaque(0x595D6C), opaque(0xCFD3E5)};
inline constexpr ThemeColor accent{opaque(0x6C5FC7), opaque(0x9184D9)};
inline constexpr ThemeColor accentTint{opaque(0xF5F4FF), opaque(0x2B2741)};
inline constexpr ThemeColor track{opaque(0xE4E7F5), opaque(0x3F424D)};
inline constexpr ThemeColor barBorder{opaque(0xCFD3E5), opaque(0x595D6C)};
inline constexpr ThemeColor panelBorder{opaque(0x9397AB)};
inline constexpr ThemeColor checkerLight{opaque(0xFFFFFF), opaque(0x191B28)};
inline constexpr ThemeColor checkerDark{opaque(0xE9EAF2), opaque(0x15161F)};
inline constexpr ThemeColor barShadow{blackAt(0.16), blackAt(0.55)};
inline constexpr ThemeColor panelShadow{blackAt(0.22), blackAt(0.65)};
inline constexpr ThemeColor clear{0x00000000u};

// Variants with an opacity; they keep their base's two values.
inline constexpr ThemeColor text70 = text.withOpacity(0.70);
inline constexpr ThemeColor text55 = text.withOpacity(0.55);
inline constexpr ThemeColor text16 = text.withOpacity(0.16);
inline constexpr ThemeColor text07 = text.withOpacity(0.07);
inline constexpr ThemeColor background72 = background.withOpacity(0.72);

// Fixed colours.
inline constexpr ThemeColor red{opaque(0xE05A5A)};
inline constexpr ThemeColor yellow{opaque(0xE0B95A)};
inline constexpr ThemeColor green{opaque(0x6FBF8B)};
inline constexpr ThemeColor purple{opaque(0x9184D9)};
inline constexpr ThemeColor lightGrey{opaque(0xE9E9ED)};
inline constexpr const ThemeColor &danger = red;
inline constexpr const ThemeColor &recordRed = red;
inline constexpr ThemeColor dim55 = ThemeColor(opaque(0x0D0E17)).withOpacity(0.55);
inline constexpr ThemeColor dim62 = ThemeColor(opaque(0x0D0E17)).withOpacity(0.62);

// The annotation colours, in the order an AnnotationStyle's colorIndex counts.
inline constexpr std::array<ThemeColor, 5> annotationColors{red, yellow, green, purple, lightGrey};
// annotationColors[index] as a QColor; the index must lie in 0...4.
QColor annotationColor(int index);

// The two weights every text of the shared controls uses.
inline constexpr QFont::Weight weightRegular = QFont::Normal;
inline constexpr QFont::Weight weightMedium = QFont::Medium;

// The system UI font at `size` logical pixels (the sizes of the controls are
// in logical pixels, like every other length), with the Noto CJK family
// behind it so Chinese text measures and draws the same everywhere.
QFont font(double size, QFont::Weight weight = weightRegular);

// The widget palette of one appearance (window, text, fields, buttons,
// placeholders, tips) on top of `base`, whose other roles (the desktop's
// highlight) stay. Plain Qt widgets draw with it.
QPalette widgetPalette(Appearance appearance, QPalette base);

// Chrome styles.
inline constexpr ChromeStyle tipChrome{track, clear, 0, 0};
inline constexpr ChromeStyle barChrome{barBorder, barShadow, 9, 6};
inline constexpr ChromeStyle panelChrome{panelBorder, panelShadow, 20, 16};

} // namespace Theme
