// The countdown panel: results, the numbers it shows, and both cancel paths.
#include "capture/DelayedCaptureCountdown.h"
#include "support/TestSupport.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

struct RunLog {
    std::optional<bool> result;
    QList<int> shown;
};

// Starts a run and records every number the panel shows.
void start(DelayedCaptureCountdown &countdown, RunLog &run, int seconds)
{
    auto task = [](DelayedCaptureCountdown *c, RunLog *r, int s) -> QCoro::Task<> {
        auto running = c->run(s, QGuiApplication::primaryScreen(), QStringLiteral("秒后截取整屏"));
        r->result = co_await running;
    };
    QCoro::connect(task(&countdown, &run, seconds), &countdown, [] {});
    if (CountdownState *state = countdown.state()) {
        run.shown.append(state->remaining());
        QObject::connect(state, &CountdownState::changed, state, [&run, state] { run.shown.append(state->remaining()); });
    }
}

class CountdownTest : public ::testing::Test {
protected:
    void SetUp() override { DelayedCaptureCountdown::setStepForTesting(150ms); }
    void TearDown() override { DelayedCaptureCountdown::setStepForTesting(1000ms); }
};

} // namespace

TEST_F(CountdownTest, ZeroSecondsReturnsTrueWithoutShowingAnything)
{
    DelayedCaptureCountdown countdown;
    RunLog run;
    start(countdown, run, 0);
    EXPECT_FALSE(countdown.panel() && countdown.panel()->isVisible());
    ASSERT_TRUE(testsupport::waitUntil([&] { return run.result.has_value(); }));
    EXPECT_TRUE(*run.result);
}

TEST_F(CountdownTest, ThreeSecondsShowsThreeTwoOneCentredThenRunsOut)
{
    DelayedCaptureCountdown countdown;
    RunLog run;
    start(countdown, run, 3);
    ASSERT_TRUE(countdown.panel());
    CountdownPanel *panel = countdown.panel();
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->size(), QSize(220, 168));
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_LE(std::abs(panel->geometry().center().x() - screen.center().x()), 1);
    EXPECT_LE(std::abs(panel->geometry().center().y() - screen.center().y()), 1);
    ASSERT_TRUE(testsupport::waitUntil([&] { return run.result.has_value(); }));
    EXPECT_TRUE(*run.result);
    EXPECT_EQ(run.shown, (QList<int>{3, 2, 1}));
    EXPECT_FALSE(countdown.panel());  // released when the run returns
}

TEST_F(CountdownTest, ClickInTheCornerCancelsAtTheEndOfTheSecond)
{
    DelayedCaptureCountdown countdown;
    RunLog run;
    start(countdown, run, 3);
    ASSERT_TRUE(countdown.panel());
    auto *view = countdown.panel()->findChild<CountdownView *>();
    ASSERT_TRUE(view);
    EXPECT_EQ(view->message(), QStringLiteral("秒后截取整屏"));
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(1, 1));  // outside the rounded corner
    EXPECT_TRUE(countdown.cancelled());
    EXPECT_TRUE(countdown.panel()->isVisible());  // the number stays until its second is over
    ASSERT_TRUE(testsupport::waitUntil([&] { return run.result.has_value(); }));
    EXPECT_FALSE(*run.result);
    EXPECT_EQ(run.shown, (QList<int>{3}));
}

TEST_F(CountdownTest, EscapeCancelsOtherKeysDoNot)
{
    DelayedCaptureCountdown countdown;
    RunLog run;
    start(countdown, run, 2);
    ASSERT_TRUE(countdown.panel());
    QTest::keyClick(countdown.panel(), Qt::Key_Space);
    QTest::keyClick(countdown.panel(), Qt::Key_A);
    EXPECT_FALSE(countdown.cancelled());
    QTest::keyClick(countdown.panel(), Qt::Key_Escape);
    EXPECT_TRUE(countdown.cancelled());
    ASSERT_TRUE(testsupport::waitUntil([&] { return run.result.has_value(); }));
    EXPECT_FALSE(*run.result);
}

TEST_F(CountdownTest, ANewRunStartsUncancelled)
{
    DelayedCaptureCountdown countdown;
    RunLog first;
    start(countdown, first, 1);
    countdown.cancel();
    ASSERT_TRUE(testsupport::waitUntil([&] { return first.result.has_value(); }));
    EXPECT_FALSE(*first.result);
    RunLog second;
    start(countdown, second, 1);
    ASSERT_TRUE(testsupport::waitUntil([&] { return second.result.has_value(); }));
    EXPECT_TRUE(*second.result);
}

TEST(CountdownNumber, EachNewNumberRollsInOverATenthOfASecond)
{
    CountdownState state(3);
    CountdownView view(&state, QStringLiteral("延时截图"), {});
    view.resize(220, 150);
    EXPECT_DOUBLE_EQ(view.transitionProgress(), 1.0);
    const QImage still = view.grab().toImage();
    state.setRemaining(2);
    // Mid-roll the picture is neither the old number nor the new one.
    EXPECT_LT(view.transitionProgress(), 0.5);
    ASSERT_TRUE(testsupport::waitUntil([&] { return view.transitionProgress() > 0.3 && view.transitionProgress() < 0.8; }, 2000));
    const QImage rolling = view.grab().toImage();
    EXPECT_NE(rolling, still);
    if (qEnvironmentVariableIsSet("QUORVEL_SNAPSHOT_DIR"))
        rolling.save(qEnvironmentVariable("QUORVEL_SNAPSHOT_DIR") + QStringLiteral("/countdown-rolling.png"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return view.transitionProgress() == 1.0; }, 2000));
    CountdownState two(2);
    CountdownView settled(&two, QStringLiteral("延时截图"), {});
    settled.resize(220, 150);
    EXPECT_EQ(view.grab().toImage(), settled.grab().toImage()) << "the roll ends on the new number alone";
}
