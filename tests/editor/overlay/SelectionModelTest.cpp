// The session model's operations and the selection letters and hint line.
#include "core/Hotkey.h"
#include "editor/SelectionKeys.h"
#include "editor/SelectionModel.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

Annotation makeAnnotation(AnnotationTool tool, double thickness = 3)
{
    Annotation a;
    a.tool = tool;
    a.start = QPointF(10, 10);
    a.end = QPointF(50, 50);
    a.style.thickness = thickness;
    return a;
}

} // namespace

TEST(SelectionModel, StartsEmptyWithTheDefaultHint)
{
    SelectionModel m;
    EXPECT_FALSE(m.activeScreenIndex());
    EXPECT_FALSE(m.selectionRect());
    EXPECT_FALSE(m.tool());
    EXPECT_EQ(m.style(), AnnotationStyle{});
    EXPECT_TRUE(m.annotations().isEmpty());
    EXPECT_EQ(m.selectionKeyHint(), QStringLiteral("B 模板 · C 水印 · D 识别 · T 贴图 · 双击或回车完成"));
}

TEST(SelectionModel, ActivatingAnotherDisplayDiscardsSelectionAndAnnotations)
{
    SelectionModel m;
    m.activateScreen(0);
    m.setSelectionRect(QRectF(1, 2, 30, 40));
    m.appendAnnotation(makeAnnotation(AnnotationTool::rect));
    m.activateScreen(0);
    EXPECT_TRUE(m.selectionRect());
    EXPECT_EQ(m.annotations().size(), 1);
    m.activateScreen(1);
    EXPECT_EQ(m.activeScreenIndex(), 1);
    EXPECT_FALSE(m.selectionRect());
    EXPECT_TRUE(m.annotations().isEmpty());
}

TEST(SelectionModel, NudgeStaysInsideTheBounds)
{
    struct Case {
        QRectF selection;
        double dx, dy;
        QRectF bounds;
        QPointF expected;
    } cases[] = {
        {QRectF(10, 10, 50, 50), 1, 0, QRectF(0, 0, 200, 200), QPointF(11, 10)},
        {QRectF(0, 10, 50, 50), -1, 0, QRectF(0, 0, 200, 200), QPointF(0, 10)},
        {QRectF(150, 150, 50, 50), 0, 1, QRectF(0, 0, 200, 200), QPointF(150, 150)},
        {QRectF(10, 0, 50, 50), 0, -1, QRectF(0, 0, 200, 200), QPointF(10, 0)},
        // Wider than the bounds: the far edge ends on the bounds' far edge.
        {QRectF(0, 0, 300, 50), 1, 0, QRectF(0, 0, 200, 200), QPointF(-100, 0)},
    };
    for (const Case &c : cases) {
        SelectionModel m;
        m.setSelectionRect(c.selection);
        m.nudgeSelection(c.dx, c.dy, c.bounds);
        EXPECT_EQ(m.selectionRect()->topLeft(), c.expected) << c.selection.x() << "," << c.dx;
        EXPECT_EQ(m.selectionRect()->size(), c.selection.size());
    }
    SelectionModel none;
    none.nudgeSelection(1, 1, QRectF(0, 0, 100, 100));
    EXPECT_FALSE(none.selectionRect());
}

TEST(SelectionModel, UndoAndDelete)
{
    SelectionModel m;
    m.undo();
    EXPECT_TRUE(m.annotations().isEmpty());
    for (int i = 0; i < 3; ++i)
        m.appendAnnotation(makeAnnotation(AnnotationTool::arrow));
    const QUuid last = m.annotations().last().id;
    m.setSelectedAnnotationID(last);
    m.undo();
    EXPECT_EQ(m.annotations().size(), 2);
    EXPECT_EQ(m.selectedAnnotationID(), last);   // the id outlives its annotation
    EXPECT_FALSE(m.selectedAnnotationIndex());
    m.deleteSelectedAnnotation();                  // no annotation has that id
    EXPECT_EQ(m.annotations().size(), 2);
    m.setSelectedAnnotationID(m.annotations().first().id);
    m.deleteSelectedAnnotation();
    EXPECT_EQ(m.annotations().size(), 1);
    EXPECT_FALSE(m.selectedAnnotationID());
}

TEST(SelectionModel, ThicknessStepsAreClampedToOneToTwelve)
{
    struct Case {
        double current;
        int step;
        double expected;
    } cases[] = {{12, 1, 12}, {1, -1, 1}, {3, 1, 4}, {3, -1, 2}, {0.5, 0, 1}, {40, 0, 12}};
    for (const Case &c : cases) {
        SelectionModel m;
        AnnotationStyle s;
        s.thickness = c.current;
        m.setStyle(s);
        m.adjustThickness(c.step);
        EXPECT_EQ(m.style().thickness, c.expected) << c.current << " " << c.step;
    }
    // A selected annotation takes the step, and the current style follows it.
    SelectionModel m;
    m.appendAnnotation(makeAnnotation(AnnotationTool::rect, 5));
    m.setSelectedAnnotationID(m.annotations().first().id);
    m.adjustThickness(1);
    EXPECT_EQ(m.annotations().first().style.thickness, 6);
    EXPECT_EQ(m.style().thickness, 6);
}

TEST(SelectionModel, ColourChoiceStaysInsideThePalette)
{
    SelectionModel m;
    m.selectColor(5);
    m.selectColor(-1);
    EXPECT_EQ(m.style().colorIndex, 0);
    m.appendAnnotation(makeAnnotation(AnnotationTool::rect));
    m.setSelectedAnnotationID(m.annotations().first().id);
    m.selectColor(2);
    EXPECT_EQ(m.style().colorIndex, 2);
    EXPECT_EQ(m.annotations().first().style.colorIndex, 2);
}

TEST(SelectionModel, EqualWritesAreSilentListWritesAlwaysNotify)
{
    SelectionModel m;
    QSignalSpy spy(&m, &SelectionModel::changed);
    m.setStyle(AnnotationStyle{});
    m.setSelectionRect(std::nullopt);
    EXPECT_EQ(spy.count(), 0);
    m.setAnnotations(m.annotations());
    EXPECT_EQ(spy.count(), 1);
    m.setSelectionRect(QRectF(0, 0, 5, 5));
    EXPECT_EQ(spy.count(), 2);
}

TEST(SelectionModel, TextEditingCommitsTrimmedTextAndRestoresOnCancel)
{
    SelectionModel m;
    m.beginNewText(QPointF(5, 5), 200);
    auto session = *m.editingText();
    session.text = QStringLiteral("  word \n");
    m.setEditingText(session);
    m.commitTextEditing();
    ASSERT_EQ(m.annotations().size(), 1);
    EXPECT_EQ(m.annotations().first().text, QStringLiteral("word"));
    const QUuid id = m.annotations().first().id;

    m.beginEditingAnnotation(0);
    EXPECT_TRUE(m.annotations().isEmpty());
    m.cancelTextEditing();
    ASSERT_EQ(m.annotations().size(), 1);
    EXPECT_EQ(m.annotations().first().id, id);

    m.beginNewText(QPointF(1, 1), 80);
    m.commitTextEditing();   // empty text adds nothing
    EXPECT_EQ(m.annotations().size(), 1);
}

// --- Selection letters --------------------------------------------------

TEST(SelectionKeys, BuiltInLettersWithoutAResolver)
{
    const auto map = SelectionKeys::bindings(nullptr);
    EXPECT_EQ(map.value(QStringLiteral("B")), HotkeyAction::captureWithTemplate);
    EXPECT_EQ(map.value(QStringLiteral("C")), HotkeyAction::captureWithWatermark);
    EXPECT_EQ(map.value(QStringLiteral("D")), HotkeyAction::captureWithAI);
    EXPECT_EQ(map.value(QStringLiteral("T")), HotkeyAction::pinClipboard);
    EXPECT_EQ(map.size(), 4);
}

TEST(SelectionKeys, ResolverAnswerIsFinalAndUpperCased)
{
    // The user cleared the watermark letter, moved recognition to "c" and gave
    // scrolling capture "s" (lower case as typed).
    SelectionKeyResolver resolver = [](HotkeyAction a) -> std::optional<QString> {
        switch (a) {
        case HotkeyAction::captureWithTemplate: return QStringLiteral("B");
        case HotkeyAction::captureWithWatermark: return std::nullopt;
        case HotkeyAction::captureWithAI: return QStringLiteral("c");
        case HotkeyAction::scrollingCapture: return QStringLiteral("s");
        case HotkeyAction::pinClipboard: return QString();
        default: return std::nullopt;
        }
    };
    const auto map = SelectionKeys::bindings(resolver);
    EXPECT_EQ(map.value(QStringLiteral("C")), HotkeyAction::captureWithAI);
    EXPECT_EQ(map.value(QStringLiteral("S")), HotkeyAction::scrollingCapture);
    EXPECT_FALSE(map.contains(QStringLiteral("T")));   // an empty letter is no letter
    EXPECT_FALSE(map.contains(QStringLiteral("c")));
    EXPECT_EQ(SelectionKeys::hintLine(resolver), QStringLiteral("B 模板 · C 识别 · S 长图 · 双击或回车完成"));
}

TEST(SelectionKeys, EarlierActionKeepsASharedLetterAndOnlyItIsNamed)
{
    SelectionKeyResolver resolver = [](HotkeyAction a) -> std::optional<QString> {
        if (a == HotkeyAction::captureWithWatermark || a == HotkeyAction::captureWithAI)
            return QStringLiteral("C");
        return SelectionKeys::defaultLetter(a);
    };
    EXPECT_EQ(SelectionKeys::bindings(resolver).value(QStringLiteral("C")), HotkeyAction::captureWithWatermark);
    EXPECT_EQ(SelectionKeys::hintLine(resolver), QStringLiteral("B 模板 · C 水印 · T 贴图 · 双击或回车完成"));
}

TEST(SelectionKeys, ScrollingCaptureAppearsWithALetter)
{
    SelectionKeyResolver resolver = [](HotkeyAction a) -> std::optional<QString> {
        if (a == HotkeyAction::scrollingCapture)
            return QStringLiteral("S");
        return SelectionKeys::defaultLetter(a);
    };
    EXPECT_EQ(SelectionKeys::hintLine(resolver),
              QStringLiteral("B 模板 · C 水印 · D 识别 · S 长图 · T 贴图 · 双击或回车完成"));
}
