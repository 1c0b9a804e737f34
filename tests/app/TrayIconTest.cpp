// The tray icon stands out on light and on dark panels alike.
#include "app/TrayIcon.h"
#include "core/SymbolIcon.h"

#include <QPainter>
#include <gtest/gtest.h>

#include <cmath>

namespace {

double luminance(QRgb c)
{
    auto channel = [](int v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
}

double contrast(QRgb a, QRgb b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Share of the icon's pixels that differ from the panel by at least 3:1
// (the contrast asked of graphics), with the icon drawn over `panel`.
double legibleShare(const QImage &icon, QColor panel)
{
    QImage shown(icon.size(), QImage::Format_RGB32);
    shown.fill(panel);
    {
        QPainter p(&shown);
        QImage plain = icon;
        plain.setDevicePixelRatio(1);
        p.drawImage(0, 0, plain);
    }
    int legible = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            legible += contrast(shown.pixel(x, y), panel.rgb()) >= 3.0;
    return double(legible) / (shown.width() * shown.height());
}

} // namespace

TEST(TrayIcon, LegibleOnLightAndDarkPanels)
{
    if (!SymbolIcon::fontAvailable())
        GTEST_SKIP() << "the symbol font is not installed";
    const QList<QColor> panels{QColor(0xFA, 0xFA, 0xFA), QColor(0xE8, 0xE8, 0xEA), QColor(0xD6, 0xD6, 0xD6),
                               QColor(0x30, 0x30, 0x30), QColor(0x00, 0x00, 0x00), QColor(0x3C, 0x3F, 0x58)};
    for (bool recording : {false, true}) {
        for (int size : {16, 22, 32}) {
            const QImage icon = TrayIcon::image(recording, size);
            ASSERT_EQ(icon.size(), QSize(size, size));
            for (const QColor &panel : panels)
                EXPECT_GE(legibleShare(icon, panel), 0.10)
                    << (recording ? "recording" : "rest") << " at " << size << " px on " << panel.name().toStdString();
        }
    }
    // The former plain light-grey glyph fails this on a light panel: the
    // measure does tell the two apart.
    const QImage plainGrey = SymbolIcon::pixmap(QStringLiteral("camera.viewfinder"), 22, QColor(0xE8, 0xE8, 0xEA)).toImage();
    EXPECT_LT(legibleShare(plainGrey, QColor(0xFA, 0xFA, 0xFA)), 0.02);
    // High-resolution panels get the same picture at their pixel density.
    EXPECT_EQ(TrayIcon::image(false, 22, 2.0).size(), QSize(44, 44));
}
