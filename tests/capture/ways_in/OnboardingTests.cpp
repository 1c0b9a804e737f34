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
        PermissionOnboardingWindow::relaunch() = [this] { ++m_relaunches; };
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
    int m_relaunches = 0;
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
    ASSERT_TRUE(view->restartButton());
    EXPECT_FALSE(view->primaryButton());
    QTest::keyClick(view, Qt::Key_Return);
    EXPECT_EQ(m_relaunches, 1);
    // The granted state is never left.
    m_canRead = false;
    view->pollPermission();
    EXPECT_TRUE(view->granted());

    view->restartButton()->window()->close();
    EXPECT_FALSE(pw.isOpen());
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
