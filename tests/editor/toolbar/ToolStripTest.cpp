#include "FakeToolbarSession.h"
#include "editor/toolbar/PrimaryToolStrip.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {
QStringList iconsOf(const PrimaryToolStrip &strip)
{
    QStringList icons;
    for (QWidget *w : strip.elements()) {
        auto *b = qobject_cast<ToolStripButton *>(w);
        icons << (b ? b->iconName() : QStringLiteral("|"));
    }
    return icons;
}
} // namespace

TEST(ToolStrip, ElementsInOrderAndRotateOnlyInCanvasMode)
{
    FakeToolbarSession session;
    PrimaryToolStrip strip(&session, {});
    const QStringList expected{"arrow.up.right", "line.diagonal", "rectangle", "circle", "scribble", "highlighter",
                               "textformat", "checkerboard.rectangle", "1.circle", "|", "text.viewfinder",
                               "rectangle.split.2x1", "drop", "|", "scroll", "arrow.uturn.backward", "|", "pin",
                               "square.and.arrow.down", "doc.on.doc", "checkmark"};
    EXPECT_EQ(iconsOf(strip), expected);
    session.setCanvasMode(true);
    QStringList withRotate = expected;
    withRotate.insert(16, QStringLiteral("rotate.right"));
    EXPECT_EQ(iconsOf(strip), withRotate);
    EXPECT_EQ(strip.elements().size(), 22);
    EXPECT_EQ(strip.toolButton(AnnotationTool::text)->help(), QStringLiteral("Aa"));
    EXPECT_EQ(strip.toolButton(AnnotationTool::badge)->help(), QStringLiteral("序号"));
}

TEST(ToolStrip, ToolButtonsToggleAndCloseThePopover)
{
    FakeToolbarSession session;
    PrimaryToolStrip strip(&session, {});
    session.m_expanded = QStringLiteral("annotationStyle.thickness");
    QTest::mouseClick(strip.toolButton(AnnotationTool::rect), Qt::LeftButton);
    EXPECT_EQ(session.m_tool, AnnotationTool::rect);
    EXPECT_FALSE(session.m_expanded);
    EXPECT_TRUE(strip.toolButton(AnnotationTool::rect)->isActive());

    session.m_expanded = QStringLiteral("annotationStyle.cornerRadius");
    QTest::mouseClick(strip.toolButton(AnnotationTool::rect), Qt::LeftButton);
    EXPECT_FALSE(session.m_tool) << "clicking the active tool clears it";
    EXPECT_FALSE(session.m_expanded);
    for (AnnotationTool t : allAnnotationTools())
        EXPECT_FALSE(strip.toolButton(t)->isActive());

    // With no popover open, the label is left alone (no extra notification).
    const int before = session.notifications;
    strip.selectTool(AnnotationTool::pen);
    EXPECT_EQ(session.notifications, before + 1);
}

TEST(ToolStrip, WatermarkButtonTogglesItsPickerAndClosesTheTemplatePicker)
{
    // The template button's own toggle belongs to the overlay view: it is
    // exercised there (OverlayControllerTest, PickersAreExclusive...).
    FakeToolbarSession session;
    int templateClicks = 0;
    PrimaryToolStrip strip(&session, [&] { ++templateClicks; });
    QTest::mouseClick(strip.buttonWithIcon(QStringLiteral("rectangle.split.2x1")), Qt::LeftButton);
    EXPECT_EQ(templateClicks, 1);
    session.setTemplatePickerVisible(true);
    QTest::mouseClick(strip.buttonWithIcon(QStringLiteral("drop")), Qt::LeftButton);
    EXPECT_TRUE(session.m_watermark);
    EXPECT_FALSE(session.m_template);
    QTest::mouseClick(strip.buttonWithIcon(QStringLiteral("drop")), Qt::LeftButton);
    EXPECT_FALSE(session.m_watermark);
    EXPECT_FALSE(session.m_template);
}

TEST(ToolStrip, ButtonsReachTheirCallbacks)
{
    FakeToolbarSession session;
    session.setCanvasMode(true);
    PrimaryToolStrip strip(&session, {});
    using A = ToolbarSession::Action;
    const QList<std::pair<const char *, A>> table{{"text.viewfinder", A::aiProcess}, {"scroll", A::scrollCapture},
                                                  {"rotate.right", A::rotate},       {"pin", A::pin},
                                                  {"doc.on.doc", A::copy},           {"checkmark", A::finish}};
    for (const auto &[icon, action] : table) {
        session.invoked.clear();
        QTest::mouseClick(strip.buttonWithIcon(QString::fromLatin1(icon)), Qt::LeftButton);
        EXPECT_EQ(session.invoked, QList<A>{action}) << icon;
    }
    QTest::mouseClick(strip.buttonWithIcon(QStringLiteral("arrow.uturn.backward")), Qt::LeftButton);
    EXPECT_EQ(session.undos, 1);

    session.invoked.clear();
    strip.saveOrSaveAs(Qt::AltModifier);
    strip.saveOrSaveAs(Qt::NoModifier);
    EXPECT_EQ(session.invoked, (QList<A>{A::saveAs, A::finish}));
}

TEST(ToolStrip, DoneIsAlwaysActiveAndPressStyles)
{
    FakeToolbarSession session;
    PrimaryToolStrip strip(&session, {});
    ToolStripButton *done = strip.buttonWithIcon(QStringLiteral("checkmark"));
    EXPECT_TRUE(done->isActive());
    EXPECT_NEAR(done->backgroundColor().alphaF(), 0.16, 0.01);
    done->setDown(true);
    EXPECT_NEAR(done->backgroundColor().alphaF(), 0.2, 0.01);
    EXPECT_EQ(strip.buttonWithIcon(QStringLiteral("pin"))->backgroundColor().alpha(), 0);
}
