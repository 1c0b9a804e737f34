// The capture flow's own windows as a screen reader sees them: the delayed
// capture countdown reads its seconds and message and cancels through its
// action; the quick-start window is titled and its controls are named.
#include "capture/DelayedCaptureCountdown.h"
#include "capture/QuickStartWindow.h"
#include "support/TestSupport.h"
#include "ui/KeyCap.h"
#include "ui/ThemeButton.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <gtest/gtest.h>

namespace {
QAccessibleInterface *iface(QObject *o) { return QAccessible::queryAccessibleInterface(o); }
} // namespace

TEST(CaptureAccessibility, CountdownReadsItsSecondsAndCancelsThroughItsAction)
{
    CountdownState state(3);
    int cancels = 0;
    CountdownView view(&state, QStringLiteral("即将截取全屏"), [&] { ++cancels; });
    QAccessibleInterface *i = iface(&view);
    ASSERT_NE(i, nullptr);
    EXPECT_EQ(i->text(QAccessible::Name), QStringLiteral("3 即将截取全屏"));
    EXPECT_EQ(i->text(QAccessible::Description), QStringLiteral("点击或 Esc 取消"));
    state.setRemaining(2);
    EXPECT_EQ(i->text(QAccessible::Name), QStringLiteral("2 即将截取全屏"));
    ASSERT_NE(i->actionInterface(), nullptr);
    i->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(cancels, 1);

    CountdownPanel panel;
    EXPECT_EQ(panel.windowTitle(), QStringLiteral("延时截图倒计时"));
}

TEST(CaptureAccessibility, QuickStartWindowIsTitledAndItsControlsNamed)
{
    QTemporaryDir dir;
    testsupport::isolateXdgDirs(dir);
    QuickStartWindow::shared().show(false);
    QWidget *window = QuickStartWindow::shared().window();
    ASSERT_TRUE(window);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Quorvel 快速上手"));
    QuickStartView *view = QuickStartWindow::shared().view();
    EXPECT_EQ(iface(view->startButton())->text(QAccessible::Name), QStringLiteral("开始使用"));
    EXPECT_EQ(iface(view->tryButton())->text(QAccessible::Name), QStringLiteral("截一张试试"));
    // One group per shortcut row, one cap per key of the combination.
    const QList<KeyCapGroup *> groups = view->findChildren<KeyCapGroup *>();
    ASSERT_EQ(groups.size(), quickStartShortcutRows().size());
    for (KeyCapGroup *group : groups)
        EXPECT_FALSE(iface(group)->text(QAccessible::Name).isEmpty());
    const QList<KeyCap *> shortcuts = view->findChildren<KeyCap *>();
    ASSERT_GE(shortcuts.size(), groups.size());
    for (KeyCap *cap : shortcuts) {
        EXPECT_EQ(iface(cap)->text(QAccessible::Name), cap->label());
        EXPECT_FALSE(cap->label().isEmpty());
    }
    QuickStartWindow::shared().close(false);
}
