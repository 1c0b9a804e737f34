#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

#include "core/Hotkey.h"
#include "core/KeyDisplay.h"

namespace {
Hotkey hk(quint32 code, quint32 mods) { return Hotkey{code, mods}; }
QJsonValue parse(const char *json)
{
    return QJsonDocument::fromJson(QByteArray("[") + json + "]").array().at(0);
}
} // namespace

TEST(HotkeyAction, TableOrderAndRawValues)
{
    const auto &all = allHotkeyActions();
    ASSERT_EQ(all.size(), 12);
    EXPECT_EQ(all.first(), HotkeyAction::capture);
    EXPECT_EQ(all.last(), HotkeyAction::history);
    for (HotkeyAction a : all)
        EXPECT_EQ(hotkeyActionFromRaw(rawValue(a)), a);
    EXPECT_FALSE(hotkeyActionFromRaw(QStringLiteral("Capture")).has_value());
    EXPECT_EQ(rawValue(HotkeyAction::captureWithAI), QStringLiteral("captureWithAI"));
    EXPECT_EQ(title(HotkeyAction::captureWithAI), QStringLiteral("OCR 截图"));
    EXPECT_EQ(subtitle(HotkeyAction::pinClipboard), QStringLiteral("钉出剪贴板图片 · Pin"));
    EXPECT_EQ(icon(HotkeyAction::history), QStringLiteral("clock.arrow.circlepath"));
    EXPECT_EQ(icon(HotkeyAction::translateSelection), QStringLiteral("character.bubble"));
}

TEST(Hotkey, DisplayStringsAndParts)
{
    struct Case {
        Hotkey key;
        const char *shown;
    } cases[] = {
        {hk(0, 0x1100), "Ctrl+Super+A"},
        {hk(2, 0x1300), "Ctrl+Shift+Super+D"},
        {hk(7, 0x0300), "Shift+Super+X"},
        {hk(2, 0x0800), "Alt+D"},
        {hk(2, 0x0900), "Alt+Super+D"},
        {hk(122, 0x0200), "Shift+key122"},
        {hk(49, 0), "Space"},
        {hk(36, 0x100), "Super+Enter"},
        {hk(53, 0), "Esc"},
        {hk(29, 0x1b00), "Ctrl+Alt+Shift+Super+0"},
        {hk(0, 0x1100 | 0x10000), "Ctrl+Super+A"}, // unknown bits make no part
        {Hotkey::cleared(), "未设置"},
        {hk(0xFFFFFFFF, 0x100), "未设置"}, // cleared by the key code alone
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.key.displayString(), QString::fromUtf8(c.shown)) << c.key.keyCode << " " << c.key.carbonModifiers;
    // Key caps: one per part.
    EXPECT_EQ(hk(0, 0x1100).displayParts(), (QStringList{"Ctrl", "Super", "A"}));
    // No Mac glyph anywhere a combination is shown.
    for (const auto &c : cases)
        for (const QChar glyph : QStringLiteral("⌘⌥⌃⇧↩⎋"))
            EXPECT_FALSE(c.key.displayString().contains(glyph)) << c.shown;
    EXPECT_EQ(Hotkey::keyNames().size(), 39);
}

TEST(Hotkey, ReservedSetIsExact)
{
    // Print alone and with Shift, Ctrl or Alt: the desktop's screenshot keys.
    EXPECT_TRUE(hk(105, 0).isReserved());
    EXPECT_TRUE(hk(105, 0x200).isReserved());
    EXPECT_TRUE(hk(105, 0x1000).isReserved());
    EXPECT_TRUE(hk(105, 0x800).isReserved());
    EXPECT_FALSE(hk(105, 0x100).isReserved());  // Super+Print is free
    EXPECT_FALSE(hk(105, 0x1200).isReserved()); // so is Ctrl+Shift+Print
    EXPECT_FALSE(hk(21, 0x300).isReserved());   // the old Super+Shift+4 is an ordinary key here
}

TEST(Hotkey, ModifierConversion)
{
    EXPECT_EQ(Hotkey::carbonModifiersFrom(Qt::MetaModifier), 0x100u);
    EXPECT_EQ(Hotkey::carbonModifiersFrom(Qt::MetaModifier | Qt::KeypadModifier | Qt::GroupSwitchModifier), 0x100u);
    EXPECT_EQ(Hotkey::carbonModifiersFrom(Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier | Qt::MetaModifier), 0x1b00u);
    EXPECT_EQ(Hotkey::carbonModifiersFrom(Qt::NoModifier), 0u);
    for (quint32 bits : {0x0u, 0x100u, 0x200u, 0x800u, 0x1000u, 0x1b00u})
        EXPECT_EQ(Hotkey::carbonModifiersFrom(Hotkey::qtModifiersFrom(bits)), bits);
}

TEST(Hotkey, JsonDecoding)
{
    struct Case {
        const char *json;
        std::optional<Hotkey> expected;
    } cases[] = {
        {R"({"keyCode":0,"carbonModifiers":4352})", hk(0, 4352)},
        {R"({"keyCode":4294967295,"carbonModifiers":0})", Hotkey::cleared()},
        {R"({"keyCode":0,"carbonModifiers":256,"extra":true})", hk(0, 256)},
        {R"({"keyCode":0})", std::nullopt},
        {R"({"carbonModifiers":0})", std::nullopt},
        {R"({"keyCode":"0","carbonModifiers":0})", std::nullopt},
        {R"({"keyCode":null,"carbonModifiers":0})", std::nullopt},
        {R"({"keyCode":-1,"carbonModifiers":0})", std::nullopt},
        {R"({"keyCode":4294967296,"carbonModifiers":0})", std::nullopt},
        {R"({"keyCode":1.5,"carbonModifiers":0})", std::nullopt},
        {R"([0,256])", std::nullopt},
    };
    for (const auto &c : cases) {
        const auto decoded = Hotkey::fromJson(parse(c.json));
        if (c.expected) {
            ASSERT_TRUE(decoded.hasValue()) << c.json << " " << decoded.error().description().toStdString();
            EXPECT_EQ(decoded.value(), *c.expected) << c.json;
        } else {
            EXPECT_FALSE(decoded.hasValue()) << c.json;
        }
    }
    const QJsonObject written = hk(0xFFFFFFFF, 0).toJson();
    EXPECT_EQ(written.size(), 2);
    EXPECT_EQ(written.value(QStringLiteral("keyCode")).toDouble(), 4294967295.0);
    EXPECT_EQ(Hotkey::fromJson(written).value(), Hotkey::cleared());
}

TEST(Hotkey, X11AndQtKeyTables)
{
    // Every named key can be grabbed and recorded.
    for (auto it = Hotkey::keyNames().begin(); it != Hotkey::keyNames().end(); ++it) {
        EXPECT_TRUE(Hotkey::x11KeysymForKeyCode(it.key()).has_value()) << it.key();
        const auto qtKey = Hotkey::qtKeyForKeyCode(it.key());
        ASSERT_TRUE(qtKey.has_value()) << it.key();
        EXPECT_EQ(Hotkey::keyCodeForQtKey(*qtKey), it.key());
    }
    EXPECT_EQ(Hotkey::x11KeysymForKeyCode(0), 0x61u); // XK_a
    EXPECT_EQ(Hotkey::x11KeysymForKeyCode(36), 0xff0du); // XK_Return
    EXPECT_EQ(Hotkey::keyCodeForQtKey(Qt::Key_D), 2u);
    EXPECT_FALSE(Hotkey::x11KeysymForKeyCode(0xFFFFFFFF).has_value());
}

TEST(KeyDisplay, LinuxNamesInOneOrder)
{
    EXPECT_EQ(KeyDisplay::text(Qt::MetaModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::ControlModifier,
                               QStringLiteral("Z")),
              QStringLiteral("Ctrl+Alt+Shift+Super+Z"));
    EXPECT_EQ(KeyDisplay::text(Qt::ControlModifier, QStringLiteral("C")), QStringLiteral("Ctrl+C"));
    EXPECT_EQ(KeyDisplay::text(Qt::NoModifier, QStringLiteral("Esc")), QStringLiteral("Esc"));
    EXPECT_EQ(KeyDisplay::parts(Qt::AltModifier | Qt::MetaModifier, QStringLiteral("D")),
              (QStringList{"Alt", "Super", "D"}));
    EXPECT_EQ(KeyDisplay::modifierNames(Qt::KeypadModifier), QStringList());
}
