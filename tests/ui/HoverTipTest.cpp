#include "UiTestUtil.h"

#include "ui/HoverTip.h"
#include "ui/Theme.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEnterEvent>
#include <QPushButton>
#include <QToolTip>
#include <QTest>
#include <gtest/gtest.h>

#include "support/TestSupport.h"

namespace {

void enter(QWidget *w)
{
    QEnterEvent e(QPointF(2, 2), QPointF(2, 2), w->mapToGlobal(QPointF(2, 2)));
    QApplication::sendEvent(w, &e);
}

void leave(QWidget *w)
{
    QEvent e(QEvent::Leave);
    QApplication::sendEvent(w, &e);
}

struct HoverTipFixture : ::testing::Test {
    QWidget root;
    QWidget *a = new QWidget(&root);
    QWidget *b = new QWidget(&root);
    HoverTipOverlay *overlay = nullptr;

    HoverTipFixture()
    {
        root.setGeometry(100, 100, 400, 300);
        a->setGeometry(20, 20, 80, 24);
        b->setGeometry(120, 20, 80, 24);
        setHoverTip(a, QStringLiteral("撤销"));
        setHoverTip(b, QStringLiteral("重做"));
        overlay = new HoverTipOverlay(&root);
        root.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&root));
    }
    bool showing(const QString &text) const { return overlay->isShowing() && overlay->visibleText() == text; }
};

TEST_F(HoverTipFixture, AppearsAfterTheDelayAndVanishesOnLeave)
{
    QElapsedTimer clock;
    clock.start();
    enter(a);
    EXPECT_FALSE(overlay->isShowing());
    ASSERT_TRUE(testsupport::waitUntil([&] { return showing(QStringLiteral("撤销")); }));
    EXPECT_GE(clock.elapsed(), HoverTipOverlay::kDelayMs - 5);
    // Below A, centred on it, 6 under its bottom edge.
    const QRect bubble = overlay->bubble()->geometry();
    const QRect aGlobal(a->mapToGlobal(QPoint(0, 0)), a->size());
    EXPECT_EQ(bubble.top(), aGlobal.bottom() + 1 + 6);
    EXPECT_NEAR(bubble.center().x(), aGlobal.center().x(), 1);
    // The bubble is a tool window that takes no focus.
    EXPECT_TRUE(overlay->bubble()->isWindow());
    EXPECT_TRUE(overlay->bubble()->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));

    leave(a);
    EXPECT_FALSE(overlay->isShowing());
    EXPECT_FALSE(overlay->visibleText().has_value());
}

TEST_F(HoverTipFixture, LeavingBeforeTheDelayShowsNothing)
{
    enter(a);
    leave(a); // well inside the 0.45 s
    QTest::qWait(HoverTipOverlay::kDelayMs + 250);
    EXPECT_FALSE(overlay->isShowing());

    // Coming back waits the full delay again rather than showing at once.
    QElapsedTimer clock;
    clock.start();
    enter(a);
    EXPECT_FALSE(overlay->isShowing());
    ASSERT_TRUE(testsupport::waitUntil([&] { return showing(QStringLiteral("撤销")); }));
    EXPECT_GE(clock.elapsed(), HoverTipOverlay::kDelayMs - 5);
}

TEST_F(HoverTipFixture, MovingStraightToAnotherTipRestartsTheDelay)
{
    enter(a);
    ASSERT_TRUE(testsupport::waitUntil([&] { return showing(QStringLiteral("撤销")); }));
    QElapsedTimer clock;
    clock.start();
    leave(a);
    enter(b);
    EXPECT_FALSE(overlay->isShowing()); // A's bubble is gone at once
    ASSERT_TRUE(testsupport::waitUntil([&] { return showing(QStringLiteral("重做")); }));
    EXPECT_GE(clock.elapsed(), HoverTipOverlay::kDelayMs - 5);
    const QRect bubble = overlay->bubble()->geometry();
    EXPECT_NEAR(bubble.center().x(), QRect(b->mapToGlobal(QPoint(0, 0)), b->size()).center().x(), 1);
}

TEST_F(HoverTipFixture, NearTheBottomEdgeTheBubbleGoesAbove)
{
    // Bottom edges 30 and 50 above the root's bottom.
    QWidget *low = new QWidget(&root);
    low->setGeometry(20, 300 - 30 - 24, 80, 24);
    QWidget *high = new QWidget(&root);
    high->setGeometry(120, 300 - 50 - 24, 80, 24);
    setHoverTip(low, QStringLiteral("低"));
    setHoverTip(high, QStringLiteral("高"));
    low->show();
    high->show();

    enter(low);
    ASSERT_TRUE(testsupport::waitUntil([&] { return showing(QStringLiteral("低")); }));
    const QRect lowGlobal(low->mapToGlobal(QPoint(0, 0)), low->size());
    EXPECT_EQ(overlay->bubble()->geometry().bottom() + 1, lowGlobal.top() - 6);
    leave(low);

    enter(high);
    ASSERT_TRUE(testsupport::waitUntil([&] { return showing(QStringLiteral("高")); }));
    const QRect highGlobal(high->mapToGlobal(QPoint(0, 0)), high->size());
    EXPECT_EQ(overlay->bubble()->geometry().top(), highGlobal.bottom() + 1 + 6);
}

TEST_F(HoverTipFixture, LongTextStaysOnOneLineCentredPastTheRootsSide)
{
    setHoverTip(a, QStringLiteral("这是一段很长很长的提示文字，比它所在的窗口左侧的空间宽得多"));
    enter(a);
    ASSERT_TRUE(testsupport::waitUntil([&] { return overlay->isShowing(); }));
    const QRect bubble = overlay->bubble()->geometry();
    const QRect aGlobal(a->mapToGlobal(QPoint(0, 0)), a->size());
    EXPECT_LT(bubble.left(), root.geometry().left());
    EXPECT_NEAR(bubble.center().x(), aGlobal.center().x(), 1);
    EXPECT_LT(bubble.height(), 2 * QFontMetrics(Theme::font(10)).height());
}

TEST_F(HoverTipFixture, BubbleDrawsTheRootsAppearance)
{
    setForcedAppearance(&root, Appearance::dark);
    enter(a);
    ASSERT_TRUE(testsupport::waitUntil([&] { return overlay->isShowing(); }));
    const QImage img = overlay->bubble()->grab().toImage();
    // Away from the text: the surface at 95 %; at the edge the track-coloured border.
    const QColor fill = img.pixelColor(3, img.height() / 2);
    const QColor surface = Theme::surface.resolve(Appearance::dark);
    EXPECT_TRUE(uitest::near(QColor(fill.red(), fill.green(), fill.blue()), surface, 12))
        << fill.name().toStdString();
    const QColor edge = img.pixelColor(img.width() / 2, 0);
    EXPECT_TRUE(uitest::near(QColor(edge.red(), edge.green(), edge.blue()), Theme::track.resolve(Appearance::dark), 12))
        << edge.name().toStdString();
}

TEST(HoverTip, ATipWithoutOverlayShowsNothing)
{
    QWidget root;
    QWidget *a = new QWidget(&root);
    a->setGeometry(10, 10, 50, 20);
    setHoverTip(a, QStringLiteral("撤销"));
    root.resize(200, 100);
    root.show();
    enter(a);
    QTest::qWait(HoverTipOverlay::kDelayMs + 200);
    for (QWidget *w : QApplication::topLevelWidgets())
        EXPECT_FALSE(w->objectName() == QLatin1String("HoverTipBubble") && w->isVisible());
}

TEST(HoverTip, PlacementRule)
{
    const QSizeF size(60, 18);
    struct Case {
        double anchorBottomGap; // root bottom − anchor bottom
        bool above;
    };
    for (const Case &c : {Case{30, true}, Case{39.5, true}, Case{40, false}, Case{50, false}}) {
        const QRectF anchor(100, 300 - c.anchorBottomGap - 24, 40, 24);
        const QRectF r = HoverTipOverlay::bubbleRect(anchor, 300, size);
        EXPECT_DOUBLE_EQ(r.center().x(), anchor.center().x());
        if (c.above)
            EXPECT_DOUBLE_EQ(r.bottom(), anchor.top() - 6) << c.anchorBottomGap;
        else
            EXPECT_DOUBLE_EQ(r.top(), anchor.bottom() + 6) << c.anchorBottomGap;
    }
}

} // namespace

namespace {

TEST_F(HoverTipFixture, AttachedWindowUsesTheRootsBottomEdge)
{
    // A toolbar in a window of its own, floating near the root's bottom.
    QWidget bar(nullptr, Qt::Tool | Qt::FramelessWindowHint);
    bar.setGeometry(root.geometry().left() + 50, root.geometry().bottom() - 60, 200, 40);
    QWidget *tool = new QWidget(&bar);
    tool->setGeometry(10, 8, 24, 24);
    setHoverTip(tool, QStringLiteral("箭头"));
    overlay->attach(&bar);
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    ASSERT_EQ(HoverTipOverlay::of(tool), overlay);

    enter(tool);
    ASSERT_TRUE(testsupport::waitUntil([&] { return showing(QStringLiteral("箭头")); }));
    const QRect toolGlobal(tool->mapToGlobal(QPoint(0, 0)), tool->size());
    // Its bottom lies within 40 of the root's bottom: above the tool.
    EXPECT_EQ(overlay->bubble()->geometry().bottom() + 1, toolGlobal.top() - 6);
    leave(tool);

    // Gone with its overlay: the window no longer finds one.
    delete overlay;
    overlay = nullptr;
    EXPECT_EQ(HoverTipOverlay::of(tool), nullptr);
}

} // namespace

TEST_F(HoverTipFixture, OneTipOnlyAndAClickSendsItAway)
{
    // The view's Qt tooltip text (kept for assistive technologies) never
    // opens Qt's own bubble next to ours.
    a->setToolTip(QStringLiteral("撤销"));
    QHelpEvent help(QEvent::ToolTip, QPoint(2, 2), a->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(a, &help);
    EXPECT_FALSE(QToolTip::isVisible());

    enter(a);
    ASSERT_TRUE(testsupport::waitUntil([&] { return showing(QStringLiteral("撤销")); }));
    QTest::mousePress(a, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_FALSE(overlay->isShowing());
    QTest::mouseRelease(a, Qt::LeftButton, {}, QPoint(2, 2));
    // Still under the pointer, it does not come back by itself.
    QTest::qWait(HoverTipOverlay::kDelayMs + 200);
    EXPECT_FALSE(overlay->isShowing());
    leave(a);
    enter(a);
    EXPECT_TRUE(testsupport::waitUntil([&] { return showing(QStringLiteral("撤销")); }));
}
