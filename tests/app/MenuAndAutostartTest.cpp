// The tray menu's rows and the login item's desktop entry.
#include "app/MenuBarMenu.h"
#include "core/SettingsManager.h"
#include "platform/XdgAutostart.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace {
QStringList texts(const QList<MenuRow> &rows)
{
    QStringList out;
    for (const MenuRow &row : rows)
        out << (row.command == MenuRow::Command::separator ? QStringLiteral("—") : row.text);
    return out;
}
const QString em = QString(QChar(0x2003));
} // namespace

TEST(MenuRows, BuiltInShortcutsAppearAfterAnEmSpace)
{
    const auto rows = menuRows([](HotkeyAction a) { return SettingsManager::defaultHotkey(a); }, false, true);
    EXPECT_EQ(texts(rows), (QStringList{
                               "区域截图" + em + "Ctrl+Super+A", "窗口截图", "全屏截图", "滚动长截图", "延时截图",
                               "录制 GIF / 视频", "—", "OCR 截图" + em + "Ctrl+Shift+Super+D", "取色器" + em + "Shift+Super+X",
                               "屏幕测距" + em + "Ctrl+Shift+Super+R", "—", "历史记录", "贴图剪贴板图片", "—", "检查更新…",
                               "设置…", "退出 Quorvel"}));
    EXPECT_EQ(rows.at(15).shortcut, QStringLiteral("Ctrl+,"));
    EXPECT_EQ(rows.at(16).shortcut, QStringLiteral("Ctrl+Q"));
}

TEST(MenuRows, RecordingRowClearedShortcutsAndHiddenUpdateRow)
{
    const Hotkey f5{96, 0};
    auto hotkeys = [&](HotkeyAction a) {
        if (a == HotkeyAction::capture)
            return Hotkey::cleared();
        if (a == HotkeyAction::recordArea)
            return f5;
        return SettingsManager::defaultHotkey(a);
    };
    const auto rows = menuRows(hotkeys, true, false);
    EXPECT_EQ(rows.at(0).text, QStringLiteral("区域截图"));
    EXPECT_EQ(rows.at(5).command, MenuRow::Command::stopRecording);
    EXPECT_EQ(rows.at(5).text, "停止录制" + em + "key96");
    EXPECT_FALSE(texts(rows).contains(QStringLiteral("检查更新…")));
    EXPECT_FALSE(texts(rows).contains(QStringLiteral("结束贴图点击穿透")));

    // With a click-through pin open: the way back, under the clipboard row.
    const auto withPins = menuRows(hotkeys, false, false, true);
    const int at = int(texts(withPins).indexOf(QStringLiteral("结束贴图点击穿透")));
    ASSERT_GT(at, 0);
    EXPECT_EQ(withPins.at(at).command, MenuRow::Command::endClickThrough);
    EXPECT_EQ(withPins.at(at - 1).command, MenuRow::Command::pinClipboard);
}

TEST(XdgAutostart, ExecArgumentQuotingFollowsTheDesktopEntryRules)
{
    struct Case { const char *in; const char *out; };
    const Case cases[] = {
        {"/usr/bin/quorvel", "/usr/bin/quorvel"},
        {"/opt/My Apps/quorvel", "\"/opt/My Apps/quorvel\""},
        {"/home/a\"b/quorvel", "\"/home/a\\\\\"b/quorvel\""},      // \"  then string-escaped: \\"
        {"/home/$USER/q", "\"/home/\\\\$USER/q\""},
        {"/home/back\\slash/q", "\"/home/back\\\\\\\\slash/q\""}, // a literal backslash becomes four
        {"/tmp/100%/q", "/tmp/100%%/q"},
        {"/tmp/it's/q", "\"/tmp/it's/q\""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(XdgAutostart::quoteExecArgument(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(XdgAutostart, RegisterStatusAndUnregister)
{
    QTemporaryDir dir;
    testsupport::isolateXdgDirs(dir);
    XdgAutostart item(QStringLiteral("quorvel"), QStringLiteral("/opt/Quorvel Apps/quorvel"));
    EXPECT_TRUE(item.entryPath().startsWith(dir.path()));
    EXPECT_EQ(item.status(), XdgAutostart::Status::notRegistered);

    ASSERT_TRUE(item.registerEntry());
    EXPECT_EQ(item.status(), XdgAutostart::Status::enabled);
    QFile file(item.entryPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    file.close();
    EXPECT_TRUE(text.contains(QStringLiteral("\nExec=\"/opt/Quorvel Apps/quorvel\"\n")));
    EXPECT_TRUE(text.startsWith(QStringLiteral("[Desktop Entry]\n")));

    // A user who switched it off in the session settings.
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write("Hidden=true\n");
    file.close();
    EXPECT_EQ(item.status(), XdgAutostart::Status::disabled);

    ASSERT_TRUE(item.unregisterEntry());
    EXPECT_EQ(item.status(), XdgAutostart::Status::notRegistered);
    EXPECT_TRUE(item.unregisterEntry()); // nothing to remove is fine
}
