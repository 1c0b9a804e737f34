// The widget-free rules of the settings window: the size variable, conflict
// colouring, what a key press means to the two recorders, and the history
// page's derived day list and texts.
#include "core/Hotkey.h"
#include "core/SettingsManager.h"
#include "settings/AdvancedSettingsPage.h"
#include "settings/HistoryDays.h"
#include "settings/SettingsWindowController.h"
#include "settings/ShortcutRules.h"

#include <gtest/gtest.h>

#include <QMap>

namespace {

const Hotkey superShiftX{7, Hotkey::cmdKey | Hotkey::shiftKey};

TEST(SettingsSize, ParsesWidthXHeightAndClamps)
{
    struct Case { const char *text; std::optional<QSize> size; };
    const Case cases[] = {
        {"1200x800", QSize(1200, 800)},
        {"1200", std::nullopt},
        {"1200X800", std::nullopt}, // only a lower-case x splits
        {"x800", std::nullopt},
        {"1200x", std::nullopt},
        {"", std::nullopt},
        {"100x100", QSize(780, 520)},      // below the window's minimum
        {"-5x900", QSize(780, 900)},
        {"99999x40000", QSize(32767, 32767)}, // X11 sizes are 16-bit
        {"1200.6x800.2", QSize(1201, 800)},
        {"nanx800", std::nullopt},
        {"1200xinf", std::nullopt},
        {"1200x800x3", std::nullopt}, // the second half is not a number
    };
    for (const Case &c : cases)
        EXPECT_EQ(parseSettingsSize(QString::fromUtf8(c.text)), c.size) << c.text;
}

TEST(ShortcutConflicts, SharedAndReservedCombinationsAreRed)
{
    struct Case
    {
        const char *name;
        QMap<HotkeyAction, Hotkey> overrides;
        QSet<HotkeyAction> red;
    };
    const Case cases[] = {
        {"defaults", {}, {}},
        {"ruler onto the colour picker's key", {{HotkeyAction::ruler, superShiftX}},
         {HotkeyAction::ruler, HotkeyAction::colorPicker}},
        {"Print alone", {{HotkeyAction::history, Hotkey{105, 0}}}, {HotkeyAction::history}},
        {"Ctrl+Print", {{HotkeyAction::history, Hotkey{105, Hotkey::controlKey}}}, {HotkeyAction::history}},
        {"Super+Print is free", {{HotkeyAction::history, Hotkey{105, Hotkey::cmdKey}}}, {}},
        {"cleared twice never", {{HotkeyAction::capture, Hotkey::cleared()}, {HotkeyAction::ruler, Hotkey::cleared()}}, {}},
        {"cleared with odd modifiers", {{HotkeyAction::capture, Hotkey{Hotkey::noKey, 0x300}},
                                        {HotkeyAction::ruler, Hotkey{Hotkey::noKey, 0x300}}}, {}},
        {"three on one", {{HotkeyAction::history, superShiftX}, {HotkeyAction::ruler, superShiftX}},
         {HotkeyAction::history, HotkeyAction::ruler, HotkeyAction::colorPicker}},
    };
    for (const Case &c : cases) {
        const auto hotkeyFor = [&](HotkeyAction action) {
            return c.overrides.value(action, SettingsManager::defaultHotkey(action));
        };
        EXPECT_EQ(ShortcutRules::conflictingActions(hotkeyFor), c.red) << c.name;
    }
}

// X key symbols of a few keys, level by level.
const QList<quint32> keyA{'a', 'A'}, key1{'1', '!'}, keyEsc{0xff1b}, keyPrint{0xff61},
    keyCtrl{0xffe3}, keyB{'b', 'B'}, keyR{'r', 'R'}, keyH{'h', 'H'}, key5{'5', '%'},
    // AZERTY's "é" key: é, and 2 with Shift.
    keyAzertyE{0xe9, '2'},
    // A layout with é alone on its key.
    keyE{0xe9, 0xc9}, keySharpS{0xdf, 0x1001e9e}, keyCyrillic{0x6c6, 0x6e6}; // ф / Ф

TEST(ShortcutRecorderRules, CombinationKeys)
{
    using R = ShortcutRules::CombinationResult;
    struct Case { const char *name; QList<quint32> levels; quint32 modifiers; R::Kind kind; Hotkey hotkey; };
    const quint32 ctrl = Hotkey::controlKey, shift = Hotkey::shiftKey, super = Hotkey::cmdKey;
    const Case cases[] = {
        {"Ctrl+Super+A", keyA, ctrl | super, R::bind, Hotkey{0, ctrl | super}},
        {"Ctrl+Shift+1 is 1, not !", key1, ctrl | shift, R::bind, Hotkey{18, ctrl | shift}},
        {"plain A asks for a modifier", keyA, 0, R::needsModifier, {}},
        {"Esc clears", keyEsc, 0, R::clear, Hotkey::cleared()},
        {"Esc with Ctrl clears too", keyEsc, ctrl, R::clear, Hotkey::cleared()},
        {"Super+Print", keyPrint, super, R::bind, Hotkey{105, super}},
        {"a lone modifier is swallowed", keyCtrl, ctrl, R::ignore, {}},
        {"a key outside the table is swallowed", keyCyrillic, ctrl, R::ignore, {}},
        {"no key map", {}, ctrl, R::ignore, {}},
    };
    for (const Case &c : cases) {
        const R r = ShortcutRules::combinationForKey(c.levels, c.modifiers);
        EXPECT_EQ(r.kind, c.kind) << c.name;
        if (c.kind == R::bind || c.kind == R::clear) {
            EXPECT_EQ(r.hotkey, c.hotkey) << c.name;
        }
    }
}

TEST(ShortcutRecorderRules, SelectionLetters)
{
    using R = ShortcutRules::LetterResult;
    struct Case { const char *name; QList<quint32> levels; R::Kind kind; QString letter; };
    const Case cases[] = {
        {"b records B", keyB, R::bind, QStringLiteral("B")},
        {"r is the colour key", keyR, R::reservedLetter, QStringLiteral("R")},
        {"h is the colour key", keyH, R::reservedLetter, QStringLiteral("H")},
        {"5 is swallowed", key5, R::ignore, {}},
        {"AZERTY's é key types 2", keyAzertyE, R::ignore, {}},
        {"é alone records É", keyE, R::bind, QStringLiteral("É")},
        {"ß has no single capital", keySharpS, R::ignore, {}},
        {"Cyrillic ф records Ф", keyCyrillic, R::bind, QStringLiteral("Ф")},
        {"Esc means none", keyEsc, R::clear, {}},
        {"punctuation", QList<quint32>{',', '<'}, R::ignore, {}},
        {"Print", keyPrint, R::ignore, {}},
    };
    for (const Case &c : cases) {
        const R r = ShortcutRules::letterForKey(c.levels);
        EXPECT_EQ(r.kind, c.kind) << c.name;
        if (c.kind == R::bind) {
            EXPECT_EQ(r.letter, c.letter) << c.name;
        }
    }
}

TEST(ShortcutRecorderRules, TextsUseCoreDisplayNames)
{
    const QString ctrl = Hotkey{0, Hotkey::controlKey}.displayParts().first();
    EXPECT_EQ(ShortcutRules::modifierName(Hotkey::controlKey), ctrl);
    const QString toast = ShortcutRules::modifierToast();
    for (quint32 bit : {Hotkey::cmdKey, Hotkey::optionKey, Hotkey::controlKey, Hotkey::shiftKey})
        EXPECT_TRUE(toast.contains(Hotkey{0, bit}.displayParts().first())) << toast.toStdString();
    EXPECT_TRUE(toast.startsWith(QStringLiteral("需配合 ")));
}

// --- History ------------------------------------------------------------------

HistoryEntry entry(const QString &path, const QDateTime &at, HistoryKind kind = HistoryKind::plain,
                   const QString &ocr = {})
{
    HistoryEntry e;
    e.id = QUuid::createUuid();
    e.filePath = path;
    e.capturedAt = at;
    e.kind = kind;
    e.ocrText = ocr;
    e.pixelWidth = 1920;
    e.pixelHeight = 1080;
    return e;
}

QStringList fileNames(const QList<HistoryDay> &days)
{
    QStringList names;
    for (const HistoryDay &day : days)
        for (const HistoryEntry &e : day.items)
            names << e.filePath.section(QLatin1Char('/'), -1);
    return names;
}

struct HistoryDaysTest : ::testing::Test
{
    // A zone 9 hours ahead of UTC, whatever the machine's zone is.
    const QTimeZone zone{9 * 3600};
    // 00:30 local: two hours earlier was still yesterday there.
    const QDateTime now{QDate(2026, 3, 10), QTime(0, 30), QTimeZone(9 * 3600)};
    QList<HistoryEntry> entries{
        entry(QStringLiteral("/p/Quorvel 2026-03-10 00.20.00.png"), now.addSecs(-10 * 60)),
        entry(QStringLiteral("/p/invoice.jpg"), now.addSecs(-20 * 60), HistoryKind::template_, QStringLiteral("Total Café")),
        entry(QStringLiteral("/p/late.png"), now.addSecs(-2 * 3600), HistoryKind::watermark),
        entry(QStringLiteral("/p/old scroll.png"), now.addDays(-5), HistoryKind::scrolling, QStringLiteral("Receipt")),
        entry(QStringLiteral("/p/clip.mp4"), now.addDays(-5).addSecs(-60), HistoryKind::recording),
    };
};

TEST_F(HistoryDaysTest, GroupsByLocalDayNewestFirst)
{
    const QList<HistoryDay> days = deriveDays(entries, {}, std::nullopt, now, zone);
    ASSERT_EQ(days.size(), 3);
    EXPECT_EQ(days[0].title, QStringLiteral("今天"));
    EXPECT_EQ(days[0].id, QStringLiteral("2026-03-10"));
    EXPECT_EQ(days[0].items.size(), 2);
    EXPECT_EQ(days[1].title, QStringLiteral("昨天")) << "22:30 local is yesterday, though UTC calls it the same day";
    EXPECT_EQ(days[2].title, QStringLiteral("2026-03-05"));
    EXPECT_EQ(days[2].id, QStringLiteral("2026-03-05"));
    EXPECT_EQ(fileNames({days[2]}), (QStringList{QStringLiteral("old scroll.png"), QStringLiteral("clip.mp4")}));
}

TEST_F(HistoryDaysTest, SearchAndFilter)
{
    struct Case { QString search; std::optional<HistoryKind> filter; QStringList names; };
    const QString nfd = QStringLiteral("cafe\u0301"); // "café" with a combining accent
    const Case cases[] = {
        {QStringLiteral(" \t "), std::nullopt, fileNames(deriveDays(entries, {}, std::nullopt, now, zone))},
        {QStringLiteral("PNG"), std::nullopt,
         {QStringLiteral("Quorvel 2026-03-10 00.20.00.png"), QStringLiteral("late.png"), QStringLiteral("old scroll.png")}},
        {QStringLiteral("  receipt\u3000"), std::nullopt, {QStringLiteral("old scroll.png")}}, // OCR only; ideographic space trimmed
        {nfd, std::nullopt, {QStringLiteral("invoice.jpg")}},                                   // NFD finds NFC
        {QStringLiteral("\nreceipt"), std::nullopt, {}},                                         // a line break is not trimmed
        {{}, HistoryKind::template_, {QStringLiteral("invoice.jpg")}},
        {{}, HistoryKind::scrolling, {QStringLiteral("old scroll.png")}},
        {QStringLiteral("png"), HistoryKind::watermark, {QStringLiteral("late.png")}},
        {QStringLiteral("nothing like it"), std::nullopt, {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(fileNames(deriveDays(entries, c.search, c.filter, now, zone)), c.names) << c.search.toStdString();
}

TEST(HistoryTexts, InfoLineRetentionNoteAndSizes)
{
    HistoryEntry e = entry(QStringLiteral("/p/a.png"), QDateTime(QDate(2026, 1, 2), QTime(0, 5), QTimeZone(0)));
    e.fileSize = 1234567;
    EXPECT_EQ(historyInfoLine(e, QTimeZone(9 * 3600)), QStringLiteral("09:05 · 1.2 MB · 1920×1080"));
    e.fileSize = 0;
    EXPECT_EQ(historyInfoLine(e, QTimeZone(0)), QStringLiteral("00:05 · 0 bytes · 1920×1080"));

    EXPECT_EQ(historyRetentionNote(std::nullopt), QStringLiteral("本地保留最近 200 张、30 天。"));
    EXPECT_EQ(historyRetentionNote(QStringLiteral("Super+H")), QStringLiteral("本地保留最近 200 张、30 天；Super+H 快速打开。"));

    struct Size { qint64 bytes; const char *text; };
    // Rounding never leaves 1000 of a unit: the next unit takes over.
    for (const Size &s : {Size{1, "1 byte"}, Size{999, "999 bytes"}, Size{1000, "1 KB"}, Size{999499, "999 KB"},
                          Size{999500, "1.0 MB"}, Size{1500000, "1.5 MB"}, Size{999950000, "1.00 GB"},
                          Size{2500000000LL, "2.50 GB"}, Size{999995000000LL, "1.00 TB"}, Size{5000000000000000LL, "5000.00 TB"}})
        EXPECT_EQ(formatFileSize(s.bytes), QString::fromUtf8(s.text));
    EXPECT_EQ(formatTotalSize(0), QStringLiteral("0 KB"));
}

TEST(AboutPage, VersionLine)
{
    EXPECT_EQ(AdvancedSettingsPage::versionLine(QStringLiteral("1.4.2"), QStringLiteral("57")), QStringLiteral("1.4.2 (57)"));
    EXPECT_EQ(AdvancedSettingsPage::versionLine({}, {}), QStringLiteral("- (0)"));
}

} // namespace
