// The annotation editor inside a real overlay view (offscreen): drags, clicks,
// text editing, badges and the property bar's routing, through the view's own
// entry points.
#include "editor/AnnotationOverlayDelegate.h"
#include "editor/SelectionModel.h"
#include "editor/SelectionOverlayView.h"
#include "editor/toolbar/PrimaryToolStrip.h"
#include "editor/toolbar/PropertyBar.h"
#include "editor/toolbar/PropertyChips.h"
#include "editor/toolbar/RecordingConfigBar.h"
#include "editor/toolbar/TemplateQuickPick.h"
#include "editor/toolbar/WatermarkQuickPick.h"

#include <QInputMethodEvent>
#include <QTest>
#include <gtest/gtest.h>
#include <numbers>

namespace {

class EditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QImage frozen(800, 600, QImage::Format_RGB32);
        frozen.fill(QColor(90, 90, 90));
        view = std::make_unique<SelectionOverlayView>(&model, 0, frozen, 1.0);
        view->resize(800, 600);
        view->show();
        model.setActiveScreenIndex(0);
        model.setSelectionRect(QRectF(100, 100, 500, 350));
        delegate = dynamic_cast<AnnotationOverlayDelegate *>(&view->annotationDelegate());
        ASSERT_TRUE(delegate);
    }

    void drag(QPointF from, QPointF to, int steps = 4)
    {
        for (int i = 1; i <= steps; ++i)
            view->dragMachine().dragChanged(from, from + (to - from) * (double(i) / steps), view->bounds());
        view->dragMachine().dragEnded();
    }

    const Annotation &last() const { return model.annotations().last(); }

    SelectionModel model;
    std::unique_ptr<SelectionOverlayView> view;
    AnnotationOverlayDelegate *delegate = nullptr;
};

} // namespace

TEST_F(EditorTest, DrawSelectMoveResizeRotateARectangle)
{
    model.setTool(AnnotationTool::rect);
    drag(QPointF(150, 150), QPointF(250, 220));
    ASSERT_EQ(model.annotations().size(), 1);
    EXPECT_EQ(last().box(), QRectF(150, 150, 100, 70));
    EXPECT_FALSE(model.selectedAnnotationID()) << "a new annotation is not selected";

    // Dragging on an unselected annotation with the rectangle tool draws a new one.
    drag(QPointF(152, 185), QPointF(200, 260));
    ASSERT_EQ(model.annotations().size(), 2);
    model.undo();

    view->handleTap(QPointF(152, 185)); // on its left edge
    EXPECT_EQ(model.selectedAnnotationID(), last().id);
    EXPECT_EQ(view->cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(delegate->hoverCursor(QPointF(250, 220)), Qt::CrossCursor) << "a corner handle";
    EXPECT_EQ(delegate->hoverCursor(QPointF(152, 185)), Qt::OpenHandCursor);

    drag(QPointF(152, 185), QPointF(192, 195));
    EXPECT_EQ(last().box(), QRectF(190, 160, 100, 70));

    drag(QPointF(290, 230), QPointF(330, 260)); // bottom-right corner
    EXPECT_EQ(last().box(), QRectF(190, 160, 140, 100));

    // The rotation handle sits 20 above the top edge's midpoint; dragging it to
    // a point 3 degrees off a quarter turn snaps to the quarter turn.
    const QPointF centre = last().boxCenter();
    const double a = std::numbers::pi / 2 + 3 * std::numbers::pi / 180 - std::numbers::pi / 2;
    drag(QPointF(260, 140), centre + 80 * QPointF(std::cos(a), std::sin(a)));
    EXPECT_DOUBLE_EQ(last().rotation, std::numbers::pi / 2);
}

TEST_F(EditorTest, ArrowEndpointsAndLineDiscard)
{
    model.setTool(AnnotationTool::line);
    drag(QPointF(200, 200), QPointF(202, 201)); // Manhattan 3: discarded
    EXPECT_TRUE(model.annotations().isEmpty());
    model.setTool(AnnotationTool::arrow);
    drag(QPointF(200, 200), QPointF(400, 300));
    ASSERT_EQ(model.annotations().size(), 1);
    view->handleTap(QPointF(300, 250));
    ASSERT_TRUE(model.selectedAnnotationID());
    drag(QPointF(205, 205), QPointF(150, 150)); // within 12 of the start
    EXPECT_EQ(last().start, QPointF(150, 150));
    EXPECT_EQ(last().end, QPointF(400, 300));
}

TEST_F(EditorTest, PenStrokeIsRecordedAndCommitted)
{
    model.setTool(AnnotationTool::pen);
    drag(QPointF(200, 200), QPointF(300, 260), 20);
    ASSERT_EQ(model.annotations().size(), 1);
    EXPECT_EQ(last().tool, AnnotationTool::pen);
    EXPECT_GT(last().points.size(), 10);
    EXPECT_FALSE(model.draftAnnotation());
}

TEST_F(EditorTest, TextIsTypedCommittedSelectedAndReopened)
{
    model.setTool(AnnotationTool::text);
    view->handleTap(QPointF(200, 300));
    ASSERT_TRUE(model.editingText());
    EXPECT_DOUBLE_EQ(model.editingText()->maxWidth, 600 - 200 - 8);
    TextEditorLayer *layer = delegate->textEditorLayer();
    ASSERT_TRUE(layer);
    EXPECT_TRUE(layer->isVisible());
    EXPECT_NEAR(layer->geometry().left(), 195, 1);

    QTest::keyClicks(layer->editor(), QStringLiteral("Hello"));
    EXPECT_EQ(model.editingText()->text, QStringLiteral("Hello"));

    // A click inside the editor's box keeps it open; outside commits.
    view->handleTap(QPointF(202, 305));
    EXPECT_TRUE(model.editingText());
    view->handleTap(QPointF(500, 150));
    EXPECT_FALSE(model.editingText());
    EXPECT_FALSE(layer->isVisible());
    ASSERT_EQ(model.annotations().size(), 1);
    EXPECT_EQ(last().text, QStringLiteral("Hello"));
    EXPECT_EQ(last().start, QPointF(200, 300));

    // First click selects, second click opens it again (taking it out of the list).
    view->handleTap(QPointF(205, 305));
    EXPECT_EQ(model.selectedAnnotationID(), last().id);
    view->handleTap(QPointF(205, 305));
    ASSERT_TRUE(model.editingText());
    EXPECT_TRUE(model.annotations().isEmpty());
    EXPECT_EQ(layer->editor()->toPlainText(), QStringLiteral("Hello"));
    model.cancelTextEditing();
    EXPECT_EQ(model.annotations().size(), 1);
}

TEST_F(EditorTest, InputMethodCompositionNeverReachesTheModel)
{
    model.setTool(AnnotationTool::text);
    view->handleTap(QPointF(200, 300));
    AnnotationTextEditor *editor = delegate->textEditorLayer()->editor();
    QInputMethodEvent preedit(QStringLiteral("ni"), {});
    QApplication::sendEvent(editor, &preedit);
    EXPECT_TRUE(editor->isComposing());
    EXPECT_EQ(model.editingText()->text, QString());
    // A refresh while composing leaves the editor alone.
    auto session = *model.editingText();
    model.setEditingText(session);
    EXPECT_TRUE(editor->isComposing());
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("你"));
    QApplication::sendEvent(editor, &commit);
    EXPECT_FALSE(editor->isComposing());
    EXPECT_EQ(model.editingText()->text, QStringLiteral("你"));
}

TEST_F(EditorTest, BadgesNumberPastTheHighestAfterADelete)
{
    model.setTool(AnnotationTool::badge);
    for (int x : {150, 250, 350}) {
        view->handleTap(QPointF(x, 200)); // adds a badge and opens its label
        ASSERT_TRUE(model.editingText());
        view->handleTap(QPointF(x, 420)); // commits the (empty) label
        ASSERT_FALSE(model.editingText());
    }
    ASSERT_EQ(model.annotations().size(), 3);
    EXPECT_EQ(model.annotations()[2].text, QStringLiteral("3"));
    model.setSelectedAnnotationID(model.annotations()[1].id);
    model.deleteSelectedAnnotation();
    view->handleTap(QPointF(450, 200));
    EXPECT_EQ(last().text, QStringLiteral("4")) << "numbers never repeat";
    // Near the right edge the label still gets 80 points.
    model.commitTextEditing();
    view->handleTap(QPointF(595, 380));
    EXPECT_GE(*last().maxWidth, 80);
}

TEST_F(EditorTest, DoubleClicks)
{
    int finishes = 0;
    model.onFinish = [&] { ++finishes; };
    view->handleDoubleTap(QPointF(300, 300));
    EXPECT_EQ(finishes, 1) << "no tool: a double click finishes";
    model.setTool(AnnotationTool::text);
    view->handleDoubleTap(QPointF(300, 300));
    EXPECT_EQ(finishes, 1) << "the text tool places text with clicks";

    Annotation text;
    text.tool = AnnotationTool::text;
    text.start = text.end = QPointF(150, 150);
    text.text = QStringLiteral("Edit me");
    model.appendAnnotation(text);
    model.setTool(AnnotationTool::rect);
    view->handleDoubleTap(QPointF(155, 155));
    ASSERT_TRUE(model.editingText()) << "a double click on a text opens it with any tool";
    EXPECT_EQ(model.editingText()->text, QStringLiteral("Edit me"));
}

TEST_F(EditorTest, PropertyBarFollowsAndRoutesTheStyle)
{
    auto *group = delegate->toolbarGroup();
    ASSERT_TRUE(group);
    EXPECT_FALSE(group->propertyBar()) << "no tool, nothing selected: no property bar";
    model.setTool(AnnotationTool::rect);
    drag(QPointF(150, 150), QPointF(250, 220));
    ASSERT_TRUE(group->propertyBar());
    EXPECT_EQ(group->propertyBar()->tool(), AnnotationTool::rect);

    view->handleTap(QPointF(152, 185));
    auto *swatches = group->propertyBar()->findChild<ColorSwatchRow *>();
    ASSERT_TRUE(swatches);
    swatches->choose(2);
    EXPECT_EQ(last().style.colorIndex, 2);
    EXPECT_EQ(model.style().colorIndex, 0) << "editing the selected annotation leaves the next one's style";

    model.setSelectedAnnotationID(std::nullopt);
    group->propertyBar()->findChild<ColorSwatchRow *>()->choose(3);
    EXPECT_EQ(model.style().colorIndex, 3);
    EXPECT_EQ(last().style.colorIndex, 2);

    // While a badge label is edited, the bar shows the badge's controls and
    // edits both the session and the current style.
    model.setTool(AnnotationTool::badge);
    view->handleTap(QPointF(400, 300));
    ASSERT_TRUE(model.editingText());
    EXPECT_EQ(group->propertyBar()->tool(), AnnotationTool::badge);
    ValueStepperChip *size = nullptr;
    for (auto *chip : group->propertyBar()->findChildren<ValueStepperChip *>())
        if (chip->label() == QStringLiteral("字号"))
            size = chip;
    ASSERT_TRUE(size);
    size->setValue(20);
    EXPECT_EQ(model.editingText()->style.fontSize, 20);
    EXPECT_EQ(model.style().fontSize, 20);

    // The strip's tool buttons close an open popover.
    model.setExpandedSliderLabel(QStringLiteral("annotationStyle.fontSize"));
    model.cancelTextEditing();
    group->toolStrip()->selectTool(AnnotationTool::pen);
    EXPECT_FALSE(model.expandedSliderLabel());
}

TEST_F(EditorTest, PickersOpenUnderTheStripAndFinishTheSession)
{
    AnnotationToolbarGroup *group = delegate->toolbarGroup();
    ASSERT_TRUE(group);
    TemplateModel indigo = TemplateModel::beautifyPresets().first();
    model.setTemplates({indigo, TemplateModel::classicPresets().first()});
    model.setWatermarks(WatermarkModel::presets());
    std::optional<TemplateModel> appliedTemplate;
    std::optional<WatermarkModel> appliedWatermark;
    model.onApplyTemplate = [&](const TemplateModel &t) { appliedTemplate = t; };
    model.onApplyWatermark = [&](const WatermarkModel &w) { appliedWatermark = w; };

    const int stripBottom = group->toolStrip()->geometry().bottom();
    const QSize closed = group->size();
    view->toggleTemplatePicker();
    ASSERT_TRUE(group->templatePick());
    EXPECT_FALSE(group->watermarkPick());
    // The card opens under the strip (the widget reaches up behind it for the shadow).
    EXPECT_GT(group->templatePick()->cardRect().translated(group->templatePick()->pos()).top(), stripBottom);
    EXPECT_GT(group->sizeHint().height(), closed.height());

    // The strip's watermark button swaps the pickers: at most one is open.
    group->toolStrip()->toggleWatermarkPicker();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(group->templatePick());
    ASSERT_TRUE(group->watermarkPick());
    EXPECT_EQ(group->watermarkPick()->rows().size(), 4);
    group->watermarkPick()->pickWatermark(model.watermarks().at(2));
    EXPECT_FALSE(model.isWatermarkPickerVisible());
    EXPECT_FALSE(group->watermarkPick());
    ASSERT_TRUE(appliedWatermark);
    EXPECT_EQ(appliedWatermark->name, QStringLiteral("公司资料"));

    view->toggleTemplatePicker();
    ASSERT_TRUE(group->templatePick());
    QTest::mouseClick(group->templatePick()->swatches().first(), Qt::LeftButton);
    ASSERT_TRUE(appliedTemplate);
    EXPECT_EQ(*appliedTemplate, indigo);
    EXPECT_FALSE(model.isTemplatePickerVisible());

    // A recording selection shows neither picker.
    model.setRecordMode(true);
    model.setTemplatePickerVisible(true);
    EXPECT_FALSE(group->templatePick());
}

TEST_F(EditorTest, RecordModeShowsTheRecordingBarInPlaceOfTheStrip)
{
    AnnotationToolbarGroup *group = delegate->toolbarGroup();
    ASSERT_TRUE(group);
    EXPECT_FALSE(group->recordingBar());
    int starts = 0;
    model.onStartRecording = [&] { ++starts; };
    model.setRecordMode(true);
    ASSERT_TRUE(group->recordingBar());
    EXPECT_FALSE(group->toolStrip()->isVisibleTo(group));
    group->recordingBar()->startButton()->click();
    EXPECT_EQ(starts, 1) << "the start button ends the session with a recording request";
    model.setRecordMode(false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(group->recordingBar());
    EXPECT_TRUE(group->toolStrip()->isVisibleTo(group));
}
