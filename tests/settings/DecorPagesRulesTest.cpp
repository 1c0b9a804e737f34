// The pure rules under the template and watermark pages: the hot-key hint
// line, the flow layout, the field choices, logo names and the value labels.
#include "core/SecretStore.h"
#include "core/SettingsManager.h"
#include "core/UserDefaults.h"
#include "decor/TextVariables.h"
#include "settings/AutoApplyHint.h"
#include "settings/DecorPageParts.h"
#include "settings/FlowLayout.h"
#include "settings/LogoImport.h"
#include "settings/TemplateEditorSections.h"
#include "settings/WatermarkLibraryRow.h"
#include "ui/PercentText.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QWidget>

namespace {

const QString templateSuffix = QStringLiteral("工具栏中只做快速选择。");

// The four rows cover every combination of a bound global hot key and an overlay letter. Each
// expected line is the shortcut part joined to the page's own suffix, so only the opening wording
// changes between rows.
TEST(AutoApplyHint, LinesForTheShortcutsInEffect)
{
    const Hotkey bound{17, Hotkey::cmdKey | Hotkey::shiftKey}; // T
    struct Case
    {
        const char *what;
        Hotkey hotkey;
        std::optional<QString> letter;
        QString expected;
    };
    const QList<Case> cases{
        {"hot key and letter", bound, QStringLiteral("B"),
         bound.displayString() + QStringLiteral(" 截图、或框选后按 B 时使用；") + templateSuffix},
        {"hot key only", bound, std::nullopt, bound.displayString() + QStringLiteral(" 截图 时使用；") + templateSuffix},
        {"letter only", Hotkey::cleared(), QStringLiteral("K"), QStringLiteral("框选后按 K 时使用；") + templateSuffix},
        {"neither", Hotkey::cleared(), std::nullopt, QStringLiteral("全局键可在 设置 › 快捷键 绑定；") + templateSuffix},
    };
    for (const Case &c : cases) {
        // The first lookup also checks that the hint asks only about the action it was given, then
        // returns the row's hot key. The second lookup returns the row's letter, or nullopt when
        // there is none.
        const HotkeyLookups lookups{[&c](HotkeyAction a) {
                                        EXPECT_EQ(a, HotkeyAction::captureWithTemplate);
                                        return c.hotkey;
                                    },
                                    [&c](HotkeyAction) { return c.letter; }};
        // Worked example for "letter only": the hot key is cleared, so the line opens with "框选后按 K
        // 时使用；" and the suffix follows unchanged.
        EXPECT_EQ(autoApplyHint(HotkeyAction::captureWithTemplate, templateSuffix, lookups), c.expected) << c.what;
    }
    // When no lookups are passed at all, the hint is the suffix alone, with no shortcut wording in
    // front.
    EXPECT_EQ(autoApplyHint(HotkeyAction::captureWithTemplate, templateSuffix, std::nullopt), templateSuffix)
        << "no running app";
}

// Uses a real SettingsManager over a defaults file in an empty temporary folder, so the hints show
// what a new profile binds. That is letter B for templates and C for watermarks, with no global
// hot key part.
TEST(AutoApplyHint, DefaultsNameTheOverlayLetters)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    InMemorySecretStore secrets;
    SettingsManager settings(defaults, secrets);
    EXPECT_EQ(autoApplyHint(HotkeyAction::captureWithTemplate, templateSuffix, hotkeyLookups(settings)),
              QStringLiteral("框选后按 B 时使用；工具栏中只做快速选择。"));
    EXPECT_EQ(autoApplyHint(HotkeyAction::captureWithWatermark, QStringLiteral("工具栏内只切换启用与否。"),
                            hotkeyLookups(settings)),
              QStringLiteral("框选后按 C 时使用；工具栏内只切换启用与否。"));
    // The line names no Mac key glyphs whatever core shows.
    const QString hint = autoApplyHint(HotkeyAction::captureWithTemplate, templateSuffix, hotkeyLookups(settings));
    // U+2318 is the command-key symbol. The default line must not contain it on any platform.
    EXPECT_FALSE(hint.contains(QChar(0x2318)));
}

// Each case gives the children's sizes and the available width, or none. It then states the total
// size and the top-left corners the layout must produce with a spacing of 6.
TEST(FlowLayout, SizesAndPlaces)
{
    const auto sizes = [](std::initializer_list<QSizeF> list) { return QList<QSizeF>(list); };
    struct Case
    {
        const char *what;
        QList<QSizeF> children;
        std::optional<double> width;
        QSizeF size;
        QList<QPointF> positions; // in bounds (0, 0, size)
    };
    // Worked example, "three of 50 in 110": 50 + 6 + 50 = 106 fits, but another 6 + 50 makes 162 >
    // 110, so the third child wraps to y = 20 + 6 = 26 and the height is 46. With no width, every
    // child adds its width plus 6, so 50 + 6 + 30 + 6 = 92.
    const QList<Case> cases{
        {"no children, a width", {}, 100.0, QSizeF(100, 0), {}},
        {"no children, no width", {}, std::nullopt, QSizeF(0, 0), {}},
        {"no width: one row with a trailing spacing", sizes({{50, 20}, {30, 20}}), std::nullopt, QSizeF(92, 20),
         {QPointF(0, 0), QPointF(56, 0)}},
        {"three of 50 in 110", sizes({{50, 20}, {50, 20}, {50, 20}}), 110.0, QSizeF(110, 46),
         {QPointF(0, 0), QPointF(56, 0), QPointF(0, 26)}},
        {"a child wider than the width sits alone", sizes({{30, 10}, {200, 10}, {30, 10}}), 100.0, QSizeF(100, 42),
         {QPointF(0, 0), QPointF(0, 16), QPointF(0, 32)}},
        {"heights 20 and 28 share a top-aligned row", sizes({{40, 20}, {40, 28}, {90, 10}}), 100.0,
         QSizeF(100, 28 + 6 + 10), {QPointF(0, 0), QPointF(46, 0), QPointF(0, 34)}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(flowLayoutSize(c.children, c.width, 6), c.size) << c.what;
        // Positions are compared only for cases that give a width; the cases without one check the
        // size alone.
        if (c.width) {
            EXPECT_EQ(flowLayoutPositions(c.children, QRectF(QPointF(0, 0), c.size), 6), c.positions) << c.what;
        }
    }
    // Placing starts at the bounds' corner.
    EXPECT_EQ(flowLayoutPositions(sizes({{50, 20}, {50, 20}}), QRectF(10, 5, 60, 50), 6),
              QList<QPointF>({QPointF(10, 5), QPointF(10, 31)}));
}

// Applies the same rule through the QLayout interface. At width 110 the third 50-wide child wraps,
// giving height 46; at 200 all three fit in one row of 20. setGeometry then puts the third child
// at the start of the second row.
TEST(FlowLayout, WidgetsGetHeightForWidth)
{
    QWidget host;
    auto *layout = new FlowLayout(6, &host);
    QList<QWidget *> children;
    for (int i = 0; i < 3; ++i) {
        auto *child = new QWidget(&host);
        child->setFixedSize(50, 20);
        layout->addWidget(child);
        children << child;
    }
    EXPECT_EQ(layout->heightForWidth(110), 46);
    EXPECT_EQ(layout->heightForWidth(200), 20);
    layout->setGeometry(QRect(0, 0, 110, 46));
    EXPECT_EQ(children.at(2)->geometry(), QRect(0, 26, 50, 20));
}

// Every result starts with the four built-in names in this fixed order; the cases only decide
// which custom names are appended after them.
TEST(TemplateFieldChoices, BuiltInsThenTrimmedCustomNames)
{
    const auto field = [](const char *name) { return CustomField{QUuid::createUuid(), QString::fromUtf8(name), {}}; };
    const QStringList builtins{QStringLiteral("日期"), QStringLiteral("时间"), QStringLiteral("用户名"),
                               QStringLiteral("设备名称")};
    struct Case
    {
        const char *what;
        QList<CustomField> fields;
        QStringList extra;
    };
    // Trimming removes ASCII, full-width and no-break spaces but keeps line breaks. A name that
    // trims to empty adds nothing, and so does one that trims to a built-in. Two custom names that
    // trim to the same text both stay, so duplicates are possible.
    const QList<Case> cases{
        {"none", {}, {}},
        {"trimmed of spaces and tabs", {field(" 网址\t")}, {QStringLiteral("网址")}},
        {"trimmed of full-width and no-break spaces", {field("\u3000网址\u00a0")}, {QStringLiteral("网址")}},
        {"names of full-width spaces only are left out", {field("\u3000\u2003")}, {}},
        {"a built-in name with spaces gets no second chip", {field("  日期 ")}, {}},
        {"empty and blank names are left out", {field(""), field(" \t ")}, {}},
        {"duplicate custom names stay", {field("站点"), field("站点 ")}, {QStringLiteral("站点"), QStringLiteral("站点")}},
        {"a line break is kept", {field("a\n")}, {QStringLiteral("a\n")}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(templateFieldChoices(c.fields), builtins + c.extra) << c.what;
}

TEST(TemplateFieldChoices, EveryChipResolvesToItsFieldsValue)
{
    // The chip switches on the name the footer looks up, so the name must be
    // the one the settings published: trimmed by the same rule.
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    InMemorySecretStore secrets;
    SettingsManager settings(defaults, secrets);
    // Each pass ends the same name with a different kind of space. It gives the field a value
    // built from that character's code, so a failed lookup shows which ending broke it.
    for (const QString &end : {QStringLiteral("\u3000"), QStringLiteral("\u00a0"), QStringLiteral("\t"),
                               QStringLiteral(" "), QStringLiteral("\u2009")}) {
        // Worked example: for U+3000 the value ends in 12288, and the failure message prints the
        // same number.
        const QString value = QStringLiteral("https://example.org/") + QString::number(end.at(0).unicode());
        settings.update([&](AppSettings &s) {
            s.customFields = {CustomField{QUuid::createUuid(), QStringLiteral("网址") + end, value}};
        });
        const QStringList choices = templateFieldChoices(settings.settings().customFields);
        // Five choices: the four built-ins plus the one custom field.
        ASSERT_EQ(choices.size(), 5);
        const QString chip = QStringLiteral("{{") + choices.last() + QStringLiteral("}}");
        // expandTextVariables looks the chip's name up among the published variables. Getting the
        // field's value back proves the chip uses the same trimmed name the settings publish.
        EXPECT_EQ(expandTextVariables(chip), value) << int(end.at(0).unicode());
    }
}

// Each pair is a source path and the extension its imported copy receives. Any suffix that is
// rejected falls back to "png".
TEST(LogoImport, ExtensionOfTheCopy)
{
    // The case of an accepted suffix is kept (JPG), and only the last suffix counts (gz). "png" is
    // used for a missing suffix, a suffix with a space, and an 11-character suffix, while 10
    // characters pass. It is also used when the last path part has no dot, and for a trailing dot.
    const QList<std::pair<QString, QString>> cases{
        {QStringLiteral("/x/logo.png"), QStringLiteral("png")},
        {QStringLiteral("/x/LOGO.JPG"), QStringLiteral("JPG")},
        {QStringLiteral("/x/logo"), QStringLiteral("png")},
        {QStringLiteral("/x/logo.tar.gz"), QStringLiteral("gz")},
        {QStringLiteral("/x/logo.p g"), QStringLiteral("png")},
        {QStringLiteral("/x/logo.abcdefghijk"), QStringLiteral("png")},
        {QStringLiteral("/x/logo.abcdefghij"), QStringLiteral("abcdefghij")},
        {QStringLiteral("/x/logo.png/../evil"), QStringLiteral("png")},
        {QStringLiteral("/x/logo.jpg."), QStringLiteral("png")},
    };
    for (const auto &[path, extension] : cases)
        EXPECT_EQ(logoFileExtension(path), extension) << path.toStdString();
}

// Percentages round to the nearest whole percent (0.155 gives 16%, 0.574 gives 57%). Point values
// drop their fraction instead (12.9 gives 12 px, 0.6 gives 0 px).
TEST(ValueLabels, PercentRoundsPointsTruncate)
{
    const QList<std::pair<double, QString>> percents{{0.29, QStringLiteral("29%")},  {0.155, QStringLiteral("16%")},
                                                     {1.0, QStringLiteral("100%")},  {0.05, QStringLiteral("5%")},
                                                     {0.574, QStringLiteral("57%")}};
    for (const auto &[value, text] : percents)
        EXPECT_EQ(percentText(value), text) << value;
    // Extreme input still yields a short label: 1e300 shows as 1000000000000000 px, and NaN shows
    // as 0 px.
    const QList<std::pair<double, QString>> points{{0.6, QStringLiteral("0 px")},
                                                   {12.9, QStringLiteral("12 px")},
                                                   {60, QStringLiteral("60 px")},
                                                   {1e300, QStringLiteral("1000000000000000 px")},
                                                   {qQNaN(), QStringLiteral("0 px")}};
    for (const auto &[value, text] : points)
        EXPECT_EQ(pointsText(value), text) << value;
}

// Horizontal spaces, full-width and no-break ones included, are trimmed from both ends. An
// all-space or null name becomes 未命名水印, and a trailing line break is kept as typed.
TEST(WatermarkDisplayName, TrimsHorizontalSpaceOnly)
{
    const QList<std::pair<QString, QString>> cases{
        {QStringLiteral("  原创作品\t"), QStringLiteral("原创作品")},
        {QStringLiteral("\u3000原创作品\u00a0"), QStringLiteral("原创作品")},
        {QStringLiteral("   "), QStringLiteral("未命名水印")},
        {QString(), QStringLiteral("未命名水印")},
        {QStringLiteral("a\n"), QStringLiteral("a\n")},
    };
    for (const auto &[name, shown] : cases) {
        WatermarkModel w;
        w.name = name;
        EXPECT_EQ(displayName(w), shown) << name.toStdString();
    }
}

} // namespace
