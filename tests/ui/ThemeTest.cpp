#include "ui/Appearance.h"
#include "ui/Theme.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

TEST(Theme, ResolvesAgainstTheForcedAppearanceOfTheWindow)
{
    QWidget window;
    QWidget child(&window);
    setForcedAppearance(&window, Appearance::dark);
    EXPECT_EQ(Theme::surface.resolve(&child), QColor(0x23, 0x25, 0x32));
    setForcedAppearance(&window, Appearance::light);
    EXPECT_EQ(Theme::surface.resolve(&child), QColor(0xFF, 0xFF, 0xFF));
    // A nearer forced appearance wins over the window's.
    setForcedAppearance(&child, Appearance::dark);
    EXPECT_EQ(Theme::text.resolve(&child), QColor(0xE9, 0xE9, 0xED));
    EXPECT_EQ(Theme::text.resolve(&window), QColor(0x1F, 0x20, 0x29));
    setForcedAppearance(&child, std::nullopt);
    EXPECT_EQ(Theme::text.resolve(&child), QColor(0x1F, 0x20, 0x29));
}

TEST(Theme, OpacityVariantsFollowTheirBase)
{
    const QColor dark = Theme::text55.resolve(Appearance::dark);
    EXPECT_EQ(dark.rgb() & 0xFFFFFF, 0xE9E9EDu);
    EXPECT_NEAR(dark.alphaF(), 0.55, 0.003);
    const QColor light = Theme::text55.resolve(Appearance::light);
    EXPECT_EQ(light.rgb() & 0xFFFFFF, 0x1F2029u);
    EXPECT_NEAR(light.alphaF(), 0.55, 0.003);
    EXPECT_EQ(Theme::panelBorder.resolve(Appearance::light), Theme::panelBorder.resolve(Appearance::dark));
}

TEST(Appearance, EnvironmentSwitchIsExactAndCaseSensitive)
{
    struct Case {
        const char *value;
        std::optional<Appearance> expected;
    };
    for (const Case &c : {Case{"light", Appearance::light}, Case{"dark", Appearance::dark}, Case{"Dark", std::nullopt},
                          Case{"dark ", std::nullopt}, Case{"", std::nullopt}}) {
        qputenv("QUORVEL_FORCE_APPEARANCE", c.value);
        EXPECT_EQ(forcedAppearanceFromEnvironment(), c.expected) << c.value;
    }
    qunsetenv("QUORVEL_FORCE_APPEARANCE");
    EXPECT_EQ(forcedAppearanceFromEnvironment(), std::nullopt);

    QWidget window;
    qputenv("QUORVEL_FORCE_APPEARANCE", "dark");
    applyAppearanceSwitch(&window);
    qunsetenv("QUORVEL_FORCE_APPEARANCE");
    EXPECT_EQ(effectiveAppearance(&window), Appearance::dark);
}

TEST(Appearance, SystemAppearanceFollowsTheWindowColour)
{
    const QPalette saved = QGuiApplication::palette();
    QPalette dark = saved;
    dark.setColor(QPalette::Window, QColor(0x20, 0x20, 0x20));
    QGuiApplication::setPalette(dark);
    QWidget w;
    EXPECT_EQ(effectiveAppearance(&w), Appearance::dark);
    EXPECT_EQ(Theme::accent.resolve(&w), QColor(0x91, 0x84, 0xD9));
    QPalette light = saved;
    light.setColor(QPalette::Window, QColor(0xEE, 0xEE, 0xEE));
    QGuiApplication::setPalette(light);
    EXPECT_EQ(effectiveAppearance(&w), Appearance::light);
    QGuiApplication::setPalette(saved);
}

} // namespace

namespace {

TEST(ThemeFont, ChineseTextHasRealGlyphs)
{
    // A missing CJK font draws boxes that look like text; ask the font itself.
    const QFontMetrics fm(Theme::font(13));
    for (char32_t c : {U'截', U'图', U'设', U'置'})
        EXPECT_TRUE(fm.inFontUcs4(c)) << std::hex << uint32_t(c);
    EXPECT_EQ(Theme::font(13).pixelSize(), 13);
    EXPECT_EQ(Theme::font(10, Theme::weightMedium).weight(), QFont::Medium);
}

} // namespace
