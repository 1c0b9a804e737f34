// The overlay's hand-off to a scrolling capture, on two offscreen displays
// (left 800 x 600 at 1x, right 640 x 480 at 2x): too-short selections are
// refused with the overlay left open, and the stream opens on the display of
// the selection with the region the capture asks for.
#include "editor/SelectionModel.h"
#include "editor/SelectionOverlayController.h"

#include <QCoro/QCoroTask>
#include <QGuiApplication>
#include <QScreen>
#include <gtest/gtest.h>

namespace {

struct Opened {
    QRectF rect;
    std::optional<quint32> displayId;
    int calls = 0;
};

QCoro::Task<RegionStreamResult> recordOpen(Opened *opened, QRectF rect, std::optional<quint32> displayId)
{
    opened->rect = rect;
    opened->displayId = displayId;
    ++opened->calls;
    co_return RegionStreamResult(unexpected(QStringLiteral("not in this test")));
}

} // namespace

TEST(ScrollHandOff, RefusesShortSelectionsAndStreamsTheSelectionsDisplay)
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    ASSERT_EQ(screens.size(), 2) << "run with the two-screen offscreen configuration";
    QImage left(800, 600, QImage::Format_RGB32), right(1280, 960, QImage::Format_RGB32);
    left.fill(Qt::gray);
    right.fill(Qt::gray);

    SelectionOverlayController controller;
    QStringList toasts;
    controller.showToast = [&](const QString &text, const QString &, std::optional<QColor>) { toasts << text; };
    Opened opened;
    controller.regionStreamFactory = [&opened](QRectF rect, std::optional<quint32> id, QObject *, RegionFrameCallback) {
        return recordOpen(&opened, rect, id);
    };
    controller.displayIdForScreen = [&](QScreen *s) { return std::optional<quint32>(s == screens[1] ? 77 : 11); };
    std::optional<ScrollCaptureRequest> request;
    controller.startScrollSession = [&](ScrollCaptureRequest r) { request = std::move(r); };
    std::optional<SelectionOutcome> outcome;
    controller.present({{screens[0], left}, {screens[1], right}}, [&](SelectionOutcome o) { outcome = std::move(o); });
    ASSERT_TRUE(controller.model());

    // 31.5 points at 2x: 63 device pixels, one short.
    controller.model()->setActiveScreenIndex(1);
    controller.model()->setSelectionRect(QRectF(10, 20, 300, 31.5));
    controller.beginScrollCapture();
    EXPECT_FALSE(request);
    EXPECT_EQ(toasts, QStringList{QStringLiteral("选区太小，无法拼接长图")});
    EXPECT_FALSE(controller.isScrolling());
    EXPECT_TRUE(controller.hasEventMonitors());
    EXPECT_FALSE(outcome);

    controller.model()->setSelectionRect(QRectF(10, 20, 300, 32));
    controller.beginScrollCapture();
    ASSERT_TRUE(request);
    EXPECT_TRUE(controller.isScrolling());
    EXPECT_EQ(request->screen, screens[1]);
    EXPECT_EQ(request->region, QRectF(10, 20, 300, 32));
    // The capture may stream less than the selection; the display is the selection's.
    // The opener never suspends: it has run once the call returns.
    auto opening = request->startStream(QRectF(10, 20, 300, 20), nullptr, {});
    EXPECT_EQ(opened.calls, 1);
    EXPECT_EQ(opened.rect, QRectF(10, 20, 300, 20));
    EXPECT_EQ(opened.displayId, std::optional<quint32>(77));

    request->onComplete(std::nullopt, QString());
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->kind, SelectionOutcome::Kind::cancelled);
}
