// The panel on a real X server: translucent with its 40-px shadow margin only
// while a compositing manager runs, opaque and cut to the card otherwise.
#include "ocr/AIKeyablePanel.h"
#include "ocr/AIResultModel.h"
#include "ocr/AIResultView.h"
#include "ocr/AIResultWindowManager.h"
#include "platform/X11Desktop.h"
#include "support/TestSupport.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QScopeGuard>

#include <gtest/gtest.h>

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

// Counts the presses that reach it.
class PressTarget : public QWidget
{
public:
    int presses = 0;
    PressTarget() : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint) {}

protected:
    void mousePressEvent(QMouseEvent *) override { ++presses; }
};

void click(const QPoint &at)
{
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(at.x()),
                                                  QString::number(at.y()), QStringLiteral("click"), QStringLiteral("1")});
}

// Under a compositor the shadow margin takes no input: a press 20 px beside
// the card reaches the window below and closes the panel, one on the card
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
    PressTarget below;
    below.setGeometry(QGuiApplication::primaryScreen()->geometry());
    below.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&below));
    AIKeyablePanel *panel = presentText();
    ASSERT_TRUE(panel);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel));
    QTest::qWait(300);
    const QRect card = panel->cardGeometry();
    ASSERT_EQ(card, panel->geometry().adjusted(40, 40, -40, -40));
    const QPoint beside(card.left() - 20, card.center().y());
    EXPECT_FALSE(AIKeyablePanel::isOnAnyPanel(beside));
    EXPECT_TRUE(AIKeyablePanel::isOnAnyPanel(card.center()));

    click(QPoint(card.center().x(), card.top() + 20));
    QTest::qWait(500);
    EXPECT_EQ(below.presses, 0);
    ASSERT_EQ(AIResultWindowManager::shared().panels().size(), 1);

    click(beside);
    EXPECT_TRUE(testsupport::waitUntil([&] { return below.presses == 1; }, 5000));
    EXPECT_TRUE(testsupport::waitUntil([] { return AIResultWindowManager::shared().panels().isEmpty(); }, 5000));
}

} // namespace
