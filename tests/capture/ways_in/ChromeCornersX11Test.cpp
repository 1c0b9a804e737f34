// Rounded chrome on a desktop without a compositor (the test desktop has
// none): nothing may show through where a compositor would blend, so the
// countdown panel is drawn square and a toast's shaped edge blends into the
// toast's own colour, never into black or the window's grey background.
#include "capture/DelayedCaptureCountdown.h"
#include "core/ToastPresenter.h"
#include "platform/X11Desktop.h"
#include "support/TestSupport.h"

#include <QCoro/QCoroTask>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

const QColor backdrop(0x00, 0xE0, 0x00);

// A full-screen window of a colour nothing we draw uses.
std::unique_ptr<QWidget> showBackdrop()
{
    auto w = std::make_unique<QWidget>(nullptr, Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, backdrop);
    w->setPalette(pal);
    w->setAutoFillBackground(true);
    w->setGeometry(QGuiApplication::primaryScreen()->geometry());
    w->show();
    testsupport::waitUntil([&] { return w->windowHandle()->isExposed(); }, 10000);
    testsupport::waitUntil([] {
        return QGuiApplication::primaryScreen()->grabWindow(0, 3, 3, 1, 1).toImage().pixelColor(0, 0) == backdrop;
    }, 10000);
    return w;
}

QImage grab(const QRect &r)
{
    return QGuiApplication::primaryScreen()->grabWindow(0, r.x(), r.y(), r.width(), r.height()).toImage();
}

} // namespace

TEST(ChromeCornersX11, CountdownIsSquareWithoutACompositor)
{
    if (!testsupport::haveX11())
        GTEST_SKIP() << "needs the X server of scripts/test-env.sh";
    if (X11Desktop::compositorActive())
        GTEST_SKIP() << "a compositor runs on this desktop";
    auto back = showBackdrop();
    DelayedCaptureCountdown::setStepForTesting(3000ms);
    DelayedCaptureCountdown countdown;
    std::optional<bool> result;
    auto task = [](DelayedCaptureCountdown *c, std::optional<bool> *r) -> QCoro::Task<> {
        auto running = c->run(2, QGuiApplication::primaryScreen(), QStringLiteral("秒后截取整屏"));
        *r = co_await running;
    };
    QCoro::connect(task(&countdown, &result), &countdown, [] {});
    ASSERT_TRUE(countdown.panel());
    ASSERT_TRUE(testsupport::waitUntil([&] { return countdown.panel()->windowHandle()->isExposed(); }));
    const QRect frame = countdown.panel()->geometry();
    QImage shot;
    ASSERT_TRUE(testsupport::waitUntil([&] {
        shot = grab(frame);
        return shot.pixelColor(frame.width() / 2, 0) != backdrop;
    }));
    // Every corner pixel is the panel's edge, like the middle of its sides:
    // neither black nor the desktop behind.
    const QColor edge = shot.pixelColor(0, frame.height() / 2);
    for (const QPoint corner : {QPoint(0, 0), QPoint(frame.width() - 1, 0), QPoint(0, frame.height() - 1),
                                QPoint(frame.width() - 1, frame.height() - 1), QPoint(2, 2)}) {
        const QColor c = shot.pixelColor(corner);
        EXPECT_NE(c, QColor(Qt::black)) << corner.x() << "," << corner.y();
        EXPECT_NE(c, backdrop) << corner.x() << "," << corner.y();
        if (corner != QPoint(2, 2)) {
            EXPECT_EQ(c, edge) << corner.x() << "," << corner.y();
        }
    }
    countdown.cancel();
    testsupport::waitUntil([&] { return result.has_value(); }, 5000);
    DelayedCaptureCountdown::setStepForTesting(1000ms);
}

TEST(ChromeCornersX11, AToastsShapedEdgeHasNoGreyFringe)
{
    if (!testsupport::haveX11())
        GTEST_SKIP() << "needs the X server of scripts/test-env.sh";
    if (X11Desktop::compositorActive())
        GTEST_SKIP() << "a compositor runs on this desktop";
    auto back = showBackdrop();
    ToastPresenter::shared().show(QStringLiteral("已复制到剪贴板"), QStringLiteral("checkmark.circle"));
    QWidget *toast = ToastPresenter::shared().window();
    ASSERT_TRUE(toast);
    ASSERT_TRUE(testsupport::waitUntil([&] { return toast->windowHandle() && toast->windowHandle()->isExposed(); }));
    const QRect frame = toast->geometry().adjusted(-2, -2, 2, 2);
    QImage shot;
    ASSERT_TRUE(testsupport::waitUntil([&] {
        shot = grab(frame);
        return shot.pixelColor(frame.width() / 2, frame.height() / 2) != backdrop;
    }));
    // The rim: pixels of the toast next to a pixel of the desktop. The toast
    // is dark blue-grey (#232532) with a blue-grey outline (#9397AB); a blend
    // with a light grey window background loses the blue cast and lightens.
    int rim = 0;
    for (int y = 1; y + 1 < shot.height(); ++y) {
        for (int x = 1; x + 1 < shot.width(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            if (c == backdrop)
                continue;
            const bool nextToDesktop = shot.pixelColor(x - 1, y) == backdrop || shot.pixelColor(x + 1, y) == backdrop
                                       || shot.pixelColor(x, y - 1) == backdrop || shot.pixelColor(x, y + 1) == backdrop;
            if (!nextToDesktop)
                continue;
            ++rim;
            EXPECT_GE(c.blue() - c.red(), 8) << x << "," << y << " " << c.name().toStdString();
            EXPECT_LE(c.red(), 0xA0) << x << "," << y << " " << c.name().toStdString();
        }
    }
    EXPECT_GT(rim, 40);
}
