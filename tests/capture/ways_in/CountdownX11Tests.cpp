// On a real X server: the countdown leaves the focus where it is, and Esc
// still cancels it through the temporary key grab.
#include "capture/DelayedCaptureCountdown.h"
#include "support/TestSupport.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProcess>
#include <QScreen>
#include <QWindow>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

bool xdotool(const QStringList &args)
{
    return QProcess::execute(QStringLiteral("xdotool"), args) == 0;
}

class KeyLog : public QLineEdit {
public:
    QList<int> keys;
protected:
    void keyPressEvent(QKeyEvent *e) override
    {
        keys.append(e->key());
        QLineEdit::keyPressEvent(e);
    }
};

} // namespace

TEST(CountdownX11, EscapeCancelsWhileAnotherWindowKeepsTheFocus)
{
    if (!testsupport::haveX11())
        GTEST_SKIP() << "needs an X server";
    KeyLog other;
    other.setWindowTitle(QStringLiteral("focused editor"));
    other.resize(300, 40);
    other.move(50, 50);
    other.show();
    other.activateWindow();
    ASSERT_TRUE(testsupport::waitUntil([&] { return QGuiApplication::focusWindow() == other.windowHandle(); }, 5000));

    DelayedCaptureCountdown::setStepForTesting(1500ms);
    DelayedCaptureCountdown countdown;
    std::optional<bool> result;
    auto task = [](DelayedCaptureCountdown *c, std::optional<bool> *r) -> QCoro::Task<> {
        auto running = c->run(3, QGuiApplication::primaryScreen(), QStringLiteral("秒后截取整屏"));
        *r = co_await running;
    };
    QCoro::connect(task(&countdown, &result), &countdown, [] {});
    ASSERT_TRUE(countdown.panel());
    ASSERT_TRUE(testsupport::waitUntil([&] { return countdown.panel()->windowHandle()->isExposed(); }));
    QCoreApplication::processEvents();

    // Showing the panel did not move the focus.
    EXPECT_EQ(QGuiApplication::focusWindow(), other.windowHandle());
    EXPECT_FALSE(countdown.panel()->isActiveWindow());

    // Typing still goes to the focused window; Esc goes to the countdown.
    ASSERT_TRUE(xdotool({"key", "a"}));
    ASSERT_TRUE(testsupport::waitUntil([&] { return other.keys.contains(Qt::Key_A); }));
    ASSERT_TRUE(xdotool({"key", "Escape"}));
    ASSERT_TRUE(testsupport::waitUntil([&] { return countdown.cancelled(); }, 3000));
    EXPECT_FALSE(other.keys.contains(Qt::Key_Escape));
    ASSERT_TRUE(testsupport::waitUntil([&] { return result.has_value(); }, 5000));
    EXPECT_FALSE(*result);

    // The grab ended with the countdown: Esc reaches the focused window again.
    ASSERT_TRUE(xdotool({"key", "Escape"}));
    EXPECT_TRUE(testsupport::waitUntil([&] { return other.keys.contains(Qt::Key_Escape); }));
    DelayedCaptureCountdown::setStepForTesting(1000ms);
}

TEST(CountdownX11, ClickOnThePanelCancels)
{
    if (!testsupport::haveX11())
        GTEST_SKIP() << "needs an X server";
    DelayedCaptureCountdown::setStepForTesting(1500ms);
    DelayedCaptureCountdown countdown;
    std::optional<bool> result;
    auto task = [](DelayedCaptureCountdown *c, std::optional<bool> *r) -> QCoro::Task<> {
        auto running = c->run(3, QGuiApplication::primaryScreen(), QStringLiteral("秒后截取整屏"));
        *r = co_await running;
    };
    QCoro::connect(task(&countdown, &result), &countdown, [] {});
    ASSERT_TRUE(countdown.panel());
    ASSERT_TRUE(testsupport::waitUntil([&] { return countdown.panel()->windowHandle()->isExposed(); }));
    const QPoint corner = countdown.panel()->geometry().topLeft() + QPoint(2, 2);
    ASSERT_TRUE(xdotool({"mousemove", QString::number(corner.x()), QString::number(corner.y()), "click", "1"}));
    ASSERT_TRUE(testsupport::waitUntil([&] { return countdown.cancelled(); }, 3000));
    ASSERT_TRUE(testsupport::waitUntil([&] { return result.has_value(); }, 5000));
    EXPECT_FALSE(*result);
    DelayedCaptureCountdown::setStepForTesting(1000ms);
}
