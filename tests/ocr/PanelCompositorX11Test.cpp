// The panel on a real X server: translucent with its 40-px shadow margin only
// while a compositing manager runs, opaque and cut to the card otherwise.
#include "ocr/AIKeyablePanel.h"
#include "ocr/AIResultModel.h"
#include "ocr/AIResultView.h"
#include "ocr/AIResultWindowManager.h"
#include "platform/X11Desktop.h"
#include "support/TestSupport.h"

#include <QProcess>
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

} // namespace
