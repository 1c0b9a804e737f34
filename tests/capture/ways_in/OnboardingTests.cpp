// The first-run windows: quick start (shown once, its rows and buttons) and
// permission onboarding (states, polling, resume flag), and the shared shell.
#include "capture/PermissionOnboardingWindow.h"
#include "capture/QuickStartWindow.h"
#include "core/UserDefaults.h"
#include "support/TestSupport.h"
#include "ui/Appearance.h"
#include "ui/ThemeButton.h"

#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class OnboardingTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        static QTemporaryDir dir;
        testsupport::isolateXdgDirs(dir);
    }
    void SetUp() override
    {
        UserDefaults::standard().remove(UserDefaults::quickstartSeenKey);
        UserDefaults::standard().remove(UserDefaults::permissionAutoResumeKey);
        PermissionOnboardingWindow::probe() = [this] { return m_canRead; };
        QuickStartWindow::shared().hotkeyFor = nullptr;
        QuickStartWindow::shared().runTryItCapture = [this] { ++m_tries; };
    }
    void TearDown() override
    {
        PermissionOnboardingWindow::shared().close();
        QuickStartWindow::shared().close(false);
        QCoreApplication::processEvents();
    }

    bool m_canRead = false;
    int m_tries = 0;
};

QStringList descriptions(QWidget *page)
{
    QStringList out;
    for (QLabel *l : page->findChildren<QLabel *>(QStringLiteral("shortcutDescription")))
        out << l->text();
    return out;
}

} // namespace

TEST_F(OnboardingTest, QuickStartShowsOnceAndMarksSeen)
{
    QuickStartWindow &qs = QuickStartWindow::shared();
    qs.show(true);
    ASSERT_TRUE(qs.isOpen());
    EXPECT_TRUE(UserDefaults::standard().boolValue(UserDefaults::quickstartSeenKey));
    QWidget *first = qs.window();

    // While open, a second show changes nothing, not even the flag.
    UserDefaults::standard().remove(UserDefaults::quickstartSeenKey);
    qs.show(true);
    EXPECT_EQ(qs.window(), first);
    EXPECT_FALSE(UserDefaults::standard().contains(UserDefaults::quickstartSeenKey));

    qs.view()->startButton()->click();
    EXPECT_FALSE(qs.isOpen());
    QCoreApplication::processEvents();
    EXPECT_EQ(m_tries, 0);

    // The explicit route shows it without marking.
    qs.show(false);
    EXPECT_TRUE(qs.isOpen());
    EXPECT_FALSE(UserDefaults::standard().contains(UserDefaults::quickstartSeenKey));
}

TEST_F(OnboardingTest, ReturnTakesATryCaptureAfterTheWindowIsGone)
{
    QuickStartWindow &qs = QuickStartWindow::shared();
    qs.show(false);
    QPointer<QWidget> window = qs.window();
    bool openWhenCaptureRan = true;
    qs.runTryItCapture = [&] {
        openWhenCaptureRan = QuickStartWindow::shared().isOpen();
        ++m_tries;
    };
    QTest::keyClick(qs.view(), Qt::Key_Return);
    EXPECT_FALSE(qs.isOpen());
    ASSERT_TRUE(testsupport::waitUntil([&] { return m_tries == 1; }));
    EXPECT_FALSE(openWhenCaptureRan);
    EXPECT_TRUE(testsupport::waitUntil([&] { return window.isNull(); }));
}

TEST_F(OnboardingTest, ShortcutRowsFollowTheSettings)
{
    const auto defaults = quickStartShortcutRows();
    ASSERT_EQ(defaults.size(), 5);
    // One cap per key, with the Linux names.
    EXPECT_EQ(defaults[0].first, (QStringList{"Ctrl", "Super", "A"}));
    EXPECT_EQ(defaults[1].first, QStringList{QStringLiteral("R / H")});
    EXPECT_EQ(defaults[2].first, (QStringList{"Ctrl", "Shift", "Super", "D"}));
    EXPECT_EQ(defaults[3].first, (QStringList{"Alt", "Super", "D"}));
    EXPECT_EQ(defaults[4].first, (QStringList{"Shift", "Super", "X"}));
    EXPECT_EQ(defaults[0].second, QStringLiteral("区域截图 · 悬停自动拾取窗口"));
    EXPECT_EQ(defaults[4].second, QStringLiteral("屏幕放大镜取色"));

    QuickStartWindow::shared().hotkeyFor = [](HotkeyAction a) -> std::optional<Hotkey> {
        if (a == HotkeyAction::capture)
            return Hotkey{1, Hotkey::shiftKey};  // the user's own key
        if (a == HotkeyAction::colorPicker)
            return Hotkey::cleared();
        return Hotkey{2, Hotkey::optionKey};
    };
    const auto rows = quickStartShortcutRows();
    EXPECT_EQ(rows[0].first, (QStringList{"Shift", "S"}));
    EXPECT_EQ(rows[1].first, QStringList{QStringLiteral("R / H")});
    EXPECT_EQ(rows[4].first, QStringList{Hotkey::cleared().displayString()});

    QuickStartWindow::shared().show(false);
    EXPECT_EQ(descriptions(QuickStartWindow::shared().view()).size(), 5);
}

TEST_F(OnboardingTest, PermissionPageStates)
{
    PermissionOnboardingWindow &pw = PermissionOnboardingWindow::shared();
    pw.show(false);
    ASSERT_TRUE(pw.isOpen());
    PermissionOnboardingView *view = pw.view();
    EXPECT_FALSE(view->granted());
    ASSERT_TRUE(view->primaryButton());
    EXPECT_EQ(view->primaryButton()->text(), QStringLiteral("重新检测"));
    EXPECT_FALSE(view->situationBox());  // only after a check or in the preview
    EXPECT_EQ(view->pollTimer()->interval(), 2000);
    EXPECT_TRUE(view->pollTimer()->isActive());

    const int heightBefore = pw.window()->height();
    const int topBefore = pw.window()->y();
    view->primaryButton()->click();
    EXPECT_TRUE(view->requested());
    ASSERT_TRUE(view->situationBox());
    // The page grew; the window follows and keeps its top edge.
    ASSERT_TRUE(testsupport::waitUntil([&] { return pw.window()->height() > heightBefore; }));
    EXPECT_EQ(pw.window()->y(), topBefore);

    view->pollPermission();
    EXPECT_FALSE(view->granted());
    m_canRead = true;
    view->pollPermission();
    EXPECT_TRUE(view->granted());
    ASSERT_TRUE(view->continueButton());
    EXPECT_FALSE(view->primaryButton());
    // The granted state is never left.
    m_canRead = false;
    view->pollPermission();
    EXPECT_TRUE(view->granted());

    // Capture works in this process: Return just closes the guide.
    QTest::keyClick(view, Qt::Key_Return);
    EXPECT_FALSE(pw.isOpen());
}

// Linux has no screen-recording permission and capture needs no restart:
// in no state may the page send the user to a restart, a system settings
// pane or a permission switch. What it says is what a screen reader reads.
TEST_F(OnboardingTest, EveryStateReadsAsLinuxAndNeverAsksForARestart)
{
    struct Case {
        const char *state;
        bool previewDenied;
        bool canReadAtShow;
        bool pressCheck;
        std::optional<bool> canReadAtTick;  // none: no tick
        QStringList mustRead;
    };
    const QStringList notGranted{QStringLiteral("在登录界面选择 X11（Xorg）会话"), QStringLiteral("重新检测"),
                                 QStringLiteral("稍后设置")};
    const QString situation = QStringLiteral("已经在 X11 会话中，这里却一直没反应？");
    const QStringList works{QStringLiteral("截图与录屏已可用"), QStringLiteral("Quorvel 已能读取屏幕画面，现在就可以截图。"),
                            QStringLiteral("继续")};
    const Case cases[] = {
        {"first start without the screen", false, false, false, std::nullopt, notGranted},
        {"checked again, still unreadable", false, false, true, false, notGranted + QStringList{situation}},
        {"guide opened from the settings on X11", true, true, false, std::nullopt, notGranted + QStringList{situation}},
        {"first check on a working X11 session", true, true, false, true, works},
        {"screen became readable while open", false, false, false, true, works},
    };
    const QStringList forbidden = testsupport::otherPlatformWords() << QStringLiteral("重启");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.state);
        m_canRead = c.canReadAtShow;
        PermissionOnboardingWindow &pw = PermissionOnboardingWindow::shared();
        pw.show(c.previewDenied);
        ASSERT_TRUE(testsupport::waitUntil([&] { return pw.window()->isVisible(); }));
        PermissionOnboardingView *view = pw.view();
        if (c.pressCheck)
            view->primaryButton()->click();
        if (c.canReadAtTick) {
            m_canRead = *c.canReadAtTick;
            view->pollPermission();
        }
        QCoreApplication::processEvents();
        const QStringList read = testsupport::readAloud(view);
        for (const QString &text : c.mustRead)
            EXPECT_TRUE(read.contains(text)) << text.toStdString() << " not in: " << read.join(" | ").toStdString();
        for (const QString &text : read)
            for (const QString &word : forbidden)
                EXPECT_FALSE(text.contains(word)) << text.toStdString();
        pw.close();
        QCoreApplication::processEvents();
    }
}

TEST_F(OnboardingTest, PreviewStartsDeniedEvenWhenTheScreenCanBeRead)
{
    m_canRead = true;
    PermissionOnboardingWindow &pw = PermissionOnboardingWindow::shared();
    pw.show(true);
    EXPECT_FALSE(pw.view()->granted());
    EXPECT_TRUE(pw.view()->situationBox());
    QWidget *window = pw.window();
    pw.show(false);  // already open: nothing happens
    EXPECT_EQ(pw.window(), window);
    EXPECT_TRUE(pw.view()->previewDenied());
    pw.view()->pollPermission();
    EXPECT_TRUE(pw.view()->granted());
    pw.view()->laterButton();  // gone in the granted state
    EXPECT_FALSE(pw.view()->laterButton());
}

TEST_F(OnboardingTest, ResumeFlagIsTakenOnlyWhileNotGranted)
{
    UserDefaults::standard().setBool(UserDefaults::permissionAutoResumeKey, true);
    m_canRead = true;
    PermissionOnboardingWindow::shared().show(false);
    ASSERT_TRUE(testsupport::waitUntil([] { return PermissionOnboardingWindow::shared().window()->isVisible(); }));
    EXPECT_TRUE(UserDefaults::standard().contains(UserDefaults::permissionAutoResumeKey));
    PermissionOnboardingWindow::shared().close();

    m_canRead = false;
    PermissionOnboardingWindow::shared().show(false);
    ASSERT_TRUE(testsupport::waitUntil([] { return PermissionOnboardingWindow::shared().window()->isVisible(); }));
    EXPECT_FALSE(UserDefaults::standard().contains(UserDefaults::permissionAutoResumeKey));
    EXPECT_TRUE(PermissionOnboardingWindow::shared().view()->requested());
}

TEST(OnboardingShell, FitKeepsTheTopEdgeAndIgnoresOnePoint)
{
    const QRect frame(100, 200, 480, 500);
    EXPECT_EQ(fittedFrame(frame, QSize(480, 501)), frame);
    EXPECT_EQ(fittedFrame(frame, QSize(481, 499)), frame);
    EXPECT_EQ(fittedFrame(frame, QSize(480, 540)), QRect(100, 200, 480, 540));
    EXPECT_EQ(fittedFrame(frame, QSize(440, 500)), QRect(100, 200, 440, 500));
}

TEST(OnboardingShell, AppearanceSwitchIsExact)
{
    qputenv("QUORVEL_FORCE_APPEARANCE", "Dark");
    std::unique_ptr<QWidget> followsSystem(makeOnboardingWindow());
    EXPECT_FALSE(forcedAppearance(followsSystem.get()).has_value());
    qputenv("QUORVEL_FORCE_APPEARANCE", "dark");
    std::unique_ptr<QWidget> dark(makeOnboardingWindow());
    EXPECT_EQ(forcedAppearance(dark.get()), Appearance::dark);
    qunsetenv("QUORVEL_FORCE_APPEARANCE");
}
