// The panel on a real X server: translucent with its 40-px shadow margin only
// while a compositing manager runs, opaque and cut to the card otherwise.
#include "ocr/AIKeyablePanel.h"
#include "ocr/AIResultModel.h"
#include "ocr/AIResultView.h"
#include "ocr/AIResultWindowManager.h"
#include "platform/X11Connection.h"
#include "platform/X11Desktop.h"
#include "support/TestSupport.h"

#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QScopeGuard>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace {

AIKeyablePanel *presentText()
{
    auto &manager = AIResultWindowManager::shared();
    manager.present(AIResultModel::fromText(QStringLiteral("panel text")));
    return manager.panels().value(0);
}

TEST(PanelX11, TranslucentWithMarginOnlyUnderACompositor)
{
    if (!testsupport::haveX11())
        GTEST_SKIP() << "needs the test X server";
    ASSERT_FALSE(X11Desktop::compositorActive());
    AIKeyablePanel *opaque = presentText();
    ASSERT_TRUE(opaque);
    EXPECT_FALSE(opaque->testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_EQ(opaque->width(), AIResultView::cardWidth);
    EXPECT_FALSE(opaque->mask().isEmpty()) << "cut to the card's rounded outline";

    QProcess compositor;
    compositor.start(QStringLiteral("xcompmgr"), {});
    auto stop = qScopeGuard([&] {
        compositor.terminate();
        compositor.waitForFinished(3000);
    });
    ASSERT_TRUE(testsupport::waitUntil([] { return X11Desktop::compositorActive(); }, 10000));
    AIKeyablePanel *translucent = presentText();
    ASSERT_TRUE(translucent);
    EXPECT_TRUE(translucent->testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_EQ(translucent->width(), AIResultView::cardWidth + 2 * AIResultView::translucentMargin);
    EXPECT_EQ(AIResultWindowManager::shared().panels().size(), 1);
    AIResultWindowManager::shared().dismiss(translucent);
}

// The root's child that holds `window` (its window manager frame, or itself).
quint32 topLevelOf(quint32 window)
{
    xcb_connection_t *c = platform::qtXcbConnection();
    for (;;) {
        std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
            xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr), &std::free);
        if (!tree || tree->parent == tree->root)
            return window;
        window = tree->parent;
    }
}

// Moves the pointer there and returns the root's child that the X server
// delivers a press to at that point (input shapes taken into account).
quint32 topLevelTakingPressesAt(const QPoint &at)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                                        QStringLiteral("getmouselocation")});
    p.waitForFinished(5000);
    return QString::fromLatin1(p.readAll()).section(QStringLiteral("window:"), 1).trimmed().toUInt();
}

void click(const QPoint &at)
{
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(at.x()),
                                                  QString::number(at.y()), QStringLiteral("click"), QStringLiteral("1")});
}

// Under a compositor the shadow margin takes no input: a press 20 px beside
// the card goes to the window below and closes the panel; one on the card
// does neither.
TEST(PanelX11, TheShadowMarginLetsPressesThroughAndCountsAsOutside)
{
    if (!testsupport::haveX11())
        GTEST_SKIP() << "needs the test X server";
    QProcess compositor;
    compositor.start(QStringLiteral("xcompmgr"), {});
    auto stop = qScopeGuard([&] {
        compositor.terminate();
        compositor.waitForFinished(3000);
    });
    ASSERT_TRUE(testsupport::waitUntil([] { return X11Desktop::compositorActive(); }, 10000));
    QWidget below(nullptr, Qt::Window | Qt::FramelessWindowHint);
    below.setGeometry(QGuiApplication::primaryScreen()->geometry());
    below.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&below));
    AIKeyablePanel *panel = presentText();
    ASSERT_TRUE(panel);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel));
    ASSERT_TRUE(testsupport::waitUntil([&] { return panel->isActiveWindow(); }, 5000));
    QTest::qWait(300);
    const QRect card = panel->cardGeometry();
    ASSERT_EQ(card, panel->geometry().adjusted(40, 40, -40, -40));
    const QPoint beside(card.left() - 20, card.center().y());
    const QPoint onCard(card.center().x(), card.top() + 20);
    EXPECT_FALSE(AIKeyablePanel::isOnAnyPanel(beside));
    EXPECT_TRUE(AIKeyablePanel::isOnAnyPanel(onCard));

    const quint32 panelTop = topLevelOf(quint32(panel->winId()));
    const quint32 belowTop = topLevelOf(quint32(below.winId()));
    EXPECT_EQ(topLevelTakingPressesAt(onCard), panelTop);
    EXPECT_EQ(topLevelTakingPressesAt(beside), belowTop);

    click(onCard);
    QTest::qWait(500);
    ASSERT_EQ(AIResultWindowManager::shared().panels().size(), 1);
    click(beside);
    EXPECT_TRUE(testsupport::waitUntil([] { return AIResultWindowManager::shared().panels().isEmpty(); }, 5000));
}

} // namespace
