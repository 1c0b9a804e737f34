// Runs on the offscreen platform configured with two screens side by side.
#include <QCursor>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include "support/TestSupport.h"
#include "core/ToastPresenter.h"

namespace {

QScreen *screenNamed(const QString &name)
{
    for (QScreen *s : QGuiApplication::screens())
        if (s->name() == name)
            return s;
    return nullptr;
}

class ToastTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(QGuiApplication::screens().size(), 2) << "the two-screen offscreen configuration is missing";
        QCursor::setPos(100, 100);
    }
    void TearDown() override
    {
        // Let any toast of this test go away before the next one starts.
        testsupport::waitUntil([] { return ToastPresenter::shared().window() == nullptr; }, 5000);
    }
    ToastPresenter &toasts = ToastPresenter::shared();
};

} // namespace

TEST_F(ToastTest, DurationDependsOnlyOnTheExactSymbolName)
{
    EXPECT_EQ(ToastPresenter::displayDurationMs(QStringLiteral("xmark.circle")), 3400);
    EXPECT_EQ(ToastPresenter::displayDurationMs(QStringLiteral("exclamationmark.triangle.fill")), 3400);
    EXPECT_EQ(ToastPresenter::displayDurationMs(QStringLiteral("XMARK.CIRCLE")), 1600);
    EXPECT_EQ(ToastPresenter::displayDurationMs(QStringLiteral("xmark.circle.fill")), 1600);
    EXPECT_EQ(ToastPresenter::displayDurationMs(QStringLiteral("checkmark.circle")), 1600);
}

TEST_F(ToastTest, ANewToastReplacesTheOldOneAndGetsItsFullTime)
{
    QSignalSpy dismissed(&toasts, &ToastPresenter::dismissed);
    toasts.show(QStringLiteral("已保存到 Quorvel"), QStringLiteral("square.and.arrow.down"));
    QPointer<QWidget> first = toasts.window();
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isVisible());

    QElapsedTimer sinceFirst;
    sinceFirst.start();
    testsupport::waitUntil([&] { return sinceFirst.elapsed() >= 500; }, 2000);

    toasts.show(QStringLiteral("已复制"), QStringLiteral("checkmark.circle"));
    QElapsedTimer sinceSecond;
    sinceSecond.start();
    QPointer<QWidget> second = toasts.window();
    ASSERT_TRUE(second);
    EXPECT_NE(first, second);
    EXPECT_TRUE(!first || !first->isVisible());
    EXPECT_TRUE(second->isVisible());

    ASSERT_TRUE(testsupport::waitUntil([&] { return dismissed.count() > 0; }, 5000));
    // The first toast's timer must not have cut the second one short.
    EXPECT_GE(sinceSecond.elapsed(), 1590);
    EXPECT_EQ(dismissed.count(), 1);
    EXPECT_EQ(toasts.window(), nullptr);
}

TEST_F(ToastTest, ErrorToastStaysLonger)
{
    QSignalSpy dismissed(&toasts, &ToastPresenter::dismissed);
    QElapsedTimer t;
    t.start();
    // A swatch replaces the symbol; the symbol name still decides the time.
    toasts.show(QStringLiteral("保存失败：磁盘已满"), QStringLiteral("xmark.circle"), QColor(Qt::red));
    ASSERT_TRUE(testsupport::waitUntil([&] { return dismissed.count() > 0; }, 8000));
    EXPECT_GE(t.elapsed(), 3390);
}

TEST_F(ToastTest, ShownOnTheScreenUnderTheMouse)
{
    QScreen *right = screenNamed(QStringLiteral("right"));
    ASSERT_TRUE(right);
    QCursor::setPos(2500, 500);
    toasts.show(QStringLiteral("已复制 #E05A5A"), QStringLiteral("checkmark.circle"));
    QWidget *w = toasts.window();
    ASSERT_TRUE(w);
    const QRect g = w->geometry();
    EXPECT_NEAR(g.center().x(), right->geometry().center().x(), 1) << g.x() << "," << g.width();
    // No compositor offscreen: the window is the capsule itself, 160 above the bottom.
    EXPECT_EQ(g.bottom() + 1, right->geometry().bottom() + 1 - 160);
    EXPECT_TRUE(right->geometry().contains(g));

    // With room for a shadow, the window stands 120 above the bottom.
    const QRect withShadow = ToastPresenter::placement(QSize(200, 30), 40, right);
    EXPECT_EQ(withShadow.size(), QSize(280, 110));
    EXPECT_EQ(withShadow.y() + withShadow.height(), 1024 - 120);
    EXPECT_EQ(withShadow.x(), 1920 + 640 - 140);
    EXPECT_EQ(ToastPresenter::placement(QSize(200, 30), 40, nullptr).topLeft(), QPoint(0, 0));

    QCursor::setPos(100, 100);
    EXPECT_EQ(ToastPresenter::screenUnderMouse(), screenNamed(QStringLiteral("left")));
}

TEST_F(ToastTest, WindowTakesNoFocusOrInputAndIsOpaqueWithoutACompositor)
{
    toasts.show(QStringLiteral("录制进行中 · 请先停止录制"), QStringLiteral("record.circle"));
    QWidget *w = toasts.window();
    ASSERT_TRUE(w);
    const Qt::WindowFlags f = w->windowFlags();
    EXPECT_TRUE(f & Qt::X11BypassWindowManagerHint);
    EXPECT_TRUE(f & Qt::WindowDoesNotAcceptFocus);
    EXPECT_TRUE(f & Qt::WindowTransparentForInput);
    EXPECT_TRUE(f & Qt::FramelessWindowHint);
    EXPECT_TRUE(w->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_FALSE(w->isActiveWindow());
    EXPECT_FALSE(w->testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_FALSE(w->mask().isEmpty()); // shaped to the capsule instead
}

TEST_F(ToastTest, LongMessagesWidenWithoutLimit)
{
    toasts.show(QString(400, QChar(0x5B57)), QStringLiteral("info.circle"));
    ASSERT_TRUE(toasts.window());
    EXPECT_GT(toasts.window()->width(), 1920);
}

TEST_F(ToastTest, RapidSequenceLeavesOnlyTheNewest)
{
    QList<QPointer<QWidget>> windows;
    for (int i = 0; i < 30; ++i) {
        toasts.show(QStringLiteral("第 %1 条").arg(i), i % 2 ? QStringLiteral("xmark.circle") : QStringLiteral("checkmark.circle"));
        windows.append(toasts.window());
        QCoreApplication::processEvents();
    }
    QCoreApplication::processEvents();
    int visible = 0;
    for (const auto &w : windows)
        visible += (w && w->isVisible()) ? 1 : 0;
    EXPECT_EQ(visible, 1);
    EXPECT_TRUE(windows.last() && windows.last()->isVisible());
}
