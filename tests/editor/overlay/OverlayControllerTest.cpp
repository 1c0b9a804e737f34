// The session controller and its views on two offscreen displays: left
// (0, 0, 800 x 600 at 1x) and right (800, 0, 640 x 480 at 2x).
#include "core/AnnotationStyle.h"
#include "core/Hotkey.h"
#include "editor/KeyableOverlayWindow.h"
#include "editor/SelectionModel.h"
#include "editor/SelectionOverlayController.h"
#include "editor/SelectionOverlayView.h"
#include "editor/AnnotationTextEditor.h"
#include "editor/AnnotationToolbarGroup.h"
#include "editor/toolbar/PrimaryToolStrip.h"

#include "support/TestSupport.h"

#include <QClipboard>
#include <QCursor>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Every pixel tells where it is, so a crop can be checked against its source.
QImage patterned(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            line[x] = qRgb(x % 256, y % 256, (x / 256) * 16 + y / 256);
    }
    return image;
}

// A coroutine of its own (not a lambda): its frame must not refer to a temporary closure.
QCoro::Task<void> awaitOutcome(SelectionOverlayController &controller, QList<ScreenContext> contexts,
                               std::optional<SelectionOutcome> &result)
{
    result = co_await controller.present(std::move(contexts));
}

class OverlayControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QList<QScreen *> screens = QGuiApplication::screens();
        ASSERT_EQ(screens.size(), 2) << "run with the two-screen offscreen configuration";
        contexts = {{screens[0], patterned(QSize(800, 600))}, {screens[1], patterned(QSize(1280, 960))}};
        controller.showToast = [this](const QString &text, const QString &, std::optional<QColor>) {
            toasts << text;
        };
    }
    void TearDown() override
    {
        if (!controller.windows().isEmpty())
            controller.complete(SelectionOutcome::cancelled());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Starts a session whose outcome lands in `outcome`.
    void start()
    {
        outcome.reset();
        controller.present(contexts, [this](SelectionOutcome o) { outcome = std::move(o); });
        ASSERT_FALSE(controller.windows().isEmpty());
    }
    QWindow *window(int i) { return controller.windows()[i]->windowHandle(); }
    SelectionOverlayView *view(int i)
    {
        return static_cast<SelectionOverlayView *>(controller.windows()[i]->contentView());
    }

    SelectionOverlayController controller;
    QList<ScreenContext> contexts;
    std::optional<SelectionOutcome> outcome;
    QStringList toasts;
};

} // namespace

TEST_F(OverlayControllerTest, OneWindowPerDisplayAndTheKeyboardGoesToTheDisplayWithTheMouse)
{
    QCursor::setPos(900, 100);
    start();
    ASSERT_EQ(controller.windows().size(), 2);
    EXPECT_EQ(controller.windows()[0]->geometry(), QRect(0, 0, 800, 600));
    EXPECT_EQ(controller.windows()[1]->geometry(), QRect(800, 0, 640, 480));
    EXPECT_TRUE(controller.windows()[0]->isVisible());
    EXPECT_EQ(controller.keyWindowIndex(), 1);
    EXPECT_TRUE(controller.hasEventMonitors());
    controller.complete(SelectionOutcome::cancelled());

    // Outside every display: the first one. The left edge belongs to the right display.
    for (auto [pos, expected] : {std::pair{QPoint(5000, 5000), 0}, std::pair{QPoint(800, 10), 1}}) {
        QCursor::setPos(pos);
        start();
        EXPECT_EQ(controller.keyWindowIndex(), expected) << pos.x();
        controller.complete(SelectionOutcome::cancelled());
    }
    EXPECT_TRUE(controller.windows().isEmpty());
    EXPECT_FALSE(controller.hasEventMonitors());
}

TEST_F(OverlayControllerTest, ASecondPresentIsRefusedAndTheFirstGoesOn)
{
    start();
    std::optional<SelectionOutcome> second;
    controller.present(contexts, [&](SelectionOutcome o) { second = o; });
    ASSERT_TRUE(second);
    EXPECT_EQ(second->kind, SelectionOutcome::Kind::cancelled);
    EXPECT_FALSE(outcome);
    EXPECT_EQ(controller.windows().size(), 2);

    std::optional<SelectionOutcome> empty;
    controller.complete(SelectionOutcome::rotate());
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->kind, SelectionOutcome::Kind::rotate);
    controller.present({}, [&](SelectionOutcome o) { empty = o; });
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->kind, SelectionOutcome::Kind::cancelled);
    EXPECT_TRUE(controller.windows().isEmpty());
}

TEST_F(OverlayControllerTest, AwaitedPresentResumesWithTheOutcome)
{
    std::optional<SelectionOutcome> result;
    auto task = awaitOutcome(controller, contexts, result);
    ASSERT_EQ(controller.windows().size(), 2);
    EXPECT_FALSE(result);
    controller.debugFinish(QRectF(10, 20, 30, 40));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->kind, SelectionOutcome::Kind::finish);
    EXPECT_EQ(result->image.size(), QSize(30, 40));
}

TEST_F(OverlayControllerTest, StyleIsWrittenBackOnceAndOnlyWhenChanged)
{
    AnnotationStyle stored;
    stored.colorIndex = 9;   // damaged settings must not index past the palette
    int writes = 0;
    controller.storedStyle = [&] { return std::optional<AnnotationStyle>(stored); };
    controller.storeStyle = [&](const AnnotationStyle &s) {
        ++writes;
        stored = s;
    };
    start();
    EXPECT_EQ(controller.model()->style().colorIndex, 4);
    AnnotationStyle changed = controller.model()->style();
    changed.thickness = 7;
    controller.model()->setStyle(changed);
    controller.complete(SelectionOutcome::cancelled());   // even a cancel keeps the style
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(stored.thickness, 7);

    start();
    EXPECT_EQ(controller.model()->style().thickness, 7);
    controller.complete(SelectionOutcome::cancelled());
    EXPECT_EQ(writes, 1);
}

TEST_F(OverlayControllerTest, FinishingCropsAtEachDisplaysScale)
{
    start();
    controller.model()->setActiveScreenIndex(0);
    controller.model()->setSelectionRect(QRectF(10, 20, 100, 50));
    controller.finish(SelectionOverlayController::FinishKind::complete);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->kind, SelectionOutcome::Kind::finish);
    EXPECT_EQ(outcome->image, contexts[0].image.copy(10, 20, 100, 50));

    start();
    controller.model()->setActiveScreenIndex(1);
    controller.model()->setSelectionRect(QRectF(10.25, 20, 100, 50));
    controller.finish(SelectionOverlayController::FinishKind::copy);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->kind, SelectionOutcome::Kind::copy);
    // 2 pixels per point; the fractional edge widens the crop to whole pixels.
    EXPECT_EQ(outcome->image, contexts[1].image.copy(20, 40, 201, 100));

    start();
    controller.model()->setActiveScreenIndex(1);
    controller.model()->setSelectionRect(QRectF(10, 20, 100, 50));
    controller.finish(SelectionOverlayController::FinishKind::pin);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->kind, SelectionOutcome::Kind::pin);
    EXPECT_EQ(outcome->rect, QRectF(810, 20, 100, 50));

    start();
    controller.model()->setActiveScreenIndex(0);
    controller.model()->setSelectionRect(QRectF(900, 0, 50, 50));   // nothing of the image under it
    controller.finish(SelectionOverlayController::FinishKind::complete);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->kind, SelectionOutcome::Kind::cancelled);
}

TEST_F(OverlayControllerTest, RecordingCarriesTheSelectionAndNoImage)
{
    controller.recordMode = true;
    start();
    EXPECT_TRUE(controller.model()->isRecordMode());
    controller.model()->setActiveScreenIndex(1);
    controller.model()->setSelectionRect(QRectF(5, 6, 70, 80));
    SelectionModel::call(controller.model()->onStartRecording);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->kind, SelectionOutcome::Kind::record);
    EXPECT_EQ(outcome->rect, QRectF(5, 6, 70, 80));
    EXPECT_EQ(outcome->screenIndex, 1);
    EXPECT_TRUE(outcome->image.isNull());

    // The one-shot flag is gone: the next session starts plain, in window-pick mode.
    start();
    EXPECT_FALSE(controller.model()->isRecordMode());
    EXPECT_TRUE(controller.model()->isWindowPickMode());
    SelectionModel::call(controller.model()->onStartRecording);
    EXPECT_EQ(outcome->kind, SelectionOutcome::Kind::cancelled);
}

TEST_F(OverlayControllerTest, PresetCanvasAndColourPickModes)
{
    controller.presetSelection = QRectF(0, 0, 100, 100);
    controller.canvasMode = true;
    start();
    EXPECT_FALSE(controller.model()->isWindowPickMode());
    EXPECT_EQ(controller.model()->selectionRect(), QRectF(0, 0, 100, 100));
    EXPECT_EQ(controller.model()->activeScreenIndex(), 0);
    controller.complete(SelectionOutcome::cancelled());

    controller.colorPickMode = true;
    controller.windowPickMode = true;
    start();
    EXPECT_TRUE(controller.model()->isColorPickMode());
    EXPECT_FALSE(controller.model()->isWindowPickMode());
}

TEST_F(OverlayControllerTest, KeysEndAndSteerTheSession)
{
    start();
    QTest::keyClick(window(0), Qt::Key_Escape);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->kind, SelectionOutcome::Kind::cancelled);

    start();
    controller.model()->setActiveScreenIndex(0);
    controller.model()->setSelectionRect(QRectF(10, 10, 20, 20));
    QTest::keyClick(window(0), Qt::Key_Left);
    QTest::keyClick(window(0), Qt::Key_Down);
    EXPECT_EQ(controller.model()->selectionRect(), QRectF(9, 11, 20, 20));
    QTest::keyClick(window(0), Qt::Key_3);
    EXPECT_EQ(controller.model()->style().colorIndex, 2);
    QTest::keyClick(window(0), Qt::Key_6);
    EXPECT_EQ(controller.model()->style().colorIndex, 2);
    QTest::keyClick(window(0), Qt::Key_B);   // no default template: a toast, the session goes on
    EXPECT_EQ(toasts.value(0), QStringLiteral("未设置默认模板 · 可在 设置 › 模板 中选择"));
    EXPECT_FALSE(outcome);
    QTest::keyClick(window(0), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_FALSE(outcome);
    QTest::keyClick(window(0), Qt::Key_C, Qt::ControlModifier);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->kind, SelectionOutcome::Kind::copy);
    EXPECT_EQ(outcome->image, contexts[0].image.copy(9, 11, 20, 20));

    start();
    controller.model()->setActiveScreenIndex(1);
    controller.model()->setSelectionRect(QRectF(0, 0, 10, 10));
    QTest::keyClick(window(1), Qt::Key_Return);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->kind, SelectionOutcome::Kind::finish);
    EXPECT_EQ(outcome->image.size(), QSize(20, 20));
}

TEST_F(OverlayControllerTest, AltWheelStepsTheWidthOncePerEvent)
{
    start();
    const double before = controller.model()->style().thickness;
    auto wheel = [&](QPoint angle) {
        QWheelEvent e(QPointF(10, 10), QPointF(10, 10), QPoint(), angle, Qt::NoButton, Qt::AltModifier,
                      Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(window(0), &e);
    };
    wheel(QPoint(0, 120));
    EXPECT_EQ(controller.model()->style().thickness, before + 1);
    wheel(QPoint(-240, 0));   // Alt turns the wheel horizontal on X11
    EXPECT_EQ(controller.model()->style().thickness, before);
    wheel(QPoint(0, 30));     // a tiny delta is swallowed without a step
    EXPECT_EQ(controller.model()->style().thickness, before);
}

TEST_F(OverlayControllerTest, ColourPickCopiesTheFrozenPixelAndEndsTheSession)
{
    contexts[1].image.setPixel(2 * 100, 2 * 50, qRgb(255, 0, 0));
    start();
    EXPECT_FALSE(controller.pickColor(true, QPoint(5000, 10)));
    EXPECT_FALSE(outcome);
    QCursor::setPos(900, 50);
    QTest::keyClick(window(1), Qt::Key_R);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->kind, SelectionOutcome::Kind::cancelled);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("rgb(255, 0, 0)"));
    EXPECT_EQ(toasts.last(), QStringLiteral("已复制 rgb(255, 0, 0)"));

    start();
    EXPECT_TRUE(controller.pickColor(true, QPoint(900, 50)));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("#FF0000"));
}

// --- The drag state machine on a real view ---------------------------------

TEST_F(OverlayControllerTest, DraggingOutASelectionKeepsItOnItsDisplay)
{
    start();
    SelectionOverlayView *left = view(0);
    OverlayDragMachine &drag = left->dragMachine();
    const QRectF b = left->bounds();
    drag.dragChanged(QPointF(700, 500), QPointF(900, 650), b);   // past the right and bottom edges
    EXPECT_EQ(controller.model()->draftSelection(), QRectF(700, 500, 100, 100));
    drag.dragEnded();
    EXPECT_EQ(controller.model()->selectionRect(), QRectF(700, 500, 100, 100));
    EXPECT_FALSE(controller.model()->draftSelection());

    // 3 x 50 is too thin: the previous selection stays.
    drag.dragChanged(QPointF(10, 10), QPointF(13, 60), b);
    drag.dragEnded();
    EXPECT_EQ(controller.model()->selectionRect(), QRectF(700, 500, 100, 100));

    // Resizing by the top-left corner onto the far edge keeps the last
    // rectangle with an area; across it the rectangle turns over.
    controller.model()->setSelectionRect(QRectF(600, 400, 100, 100));
    drag.dragChanged(QPointF(600, 400), QPointF(700, 450), b);
    EXPECT_EQ(controller.model()->selectionRect(), QRectF(600, 400, 100, 100));
    drag.dragChanged(QPointF(600, 400), QPointF(750, 450), b);
    EXPECT_EQ(controller.model()->selectionRect(), QRectF(700, 450, 50, 50));
    drag.dragChanged(QPointF(600, 400), QPointF(950, 450), b);   // and never off the display
    EXPECT_EQ(controller.model()->selectionRect(), QRectF(700, 450, 100, 50));
    drag.dragEnded();

    // A drag on the other display moves the session there.
    controller.model()->setSelectionRect(QRectF(100, 100, 200, 200));
    view(1)->dragMachine().dragChanged(QPointF(10, 10), QPointF(60, 60), view(1)->bounds());
    EXPECT_EQ(controller.model()->activeScreenIndex(), 1);
    EXPECT_FALSE(controller.model()->selectionRect());
    view(1)->dragMachine().dragEnded();
    EXPECT_EQ(controller.model()->selectionRect(), QRectF(10, 10, 50, 50));
}

TEST_F(OverlayControllerTest, SpaceMovesTheSelectionAndHandOffsFireOnce)
{
    controller.autoAI = true;
    start();
    OverlayDragMachine &drag = view(0)->dragMachine();
    const QRectF b = view(0)->bounds();
    drag.dragChanged(QPointF(100, 100), QPointF(200, 150), b);
    drag.dragEnded();
    ASSERT_TRUE(outcome);   // recognition started at once with the new selection
    EXPECT_EQ(outcome->kind, SelectionOutcome::Kind::aiProcess);
    EXPECT_EQ(outcome->image.size(), QSize(100, 50));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    start();
    EXPECT_FALSE(controller.model()->autoAIOnSelection());
    OverlayDragMachine &drag2 = view(0)->dragMachine();
    controller.model()->setActiveScreenIndex(0);
    controller.model()->setSelectionRect(QRectF(50, 50, 100, 100));
    controller.model()->setSpaceDown(true);
    drag2.dragChanged(QPointF(400, 400), QPointF(300, 380), b);   // outside the selection, Space held
    EXPECT_EQ(controller.model()->selectionRect(), QRectF(0, 30, 100, 100));
    drag2.dragEnded();
    EXPECT_FALSE(outcome);
}

TEST_F(OverlayControllerTest, WindowPickClickSelectsTheHighlightedWindow)
{
    start();
    SelectionModel *model = controller.model();
    ASSERT_TRUE(model->isWindowPickMode());
    model->setPickableWindows({{0, {QRectF(100, 100, 300, 200)}}});
    view(0)->handleTap(QPointF(150, 150));   // before the highlight: nothing
    EXPECT_FALSE(model->selectionRect());
    view(0)->handleHover(QPointF(150, 150));
    ASSERT_TRUE(testsupport::waitUntil([&] { return model->hoveredWindowRect().has_value(); }, 2000));
    EXPECT_EQ(model->hoveredWindowScreen(), 0);
    view(0)->handleTap(QPointF(150, 150));
    EXPECT_EQ(model->selectionRect(), QRectF(100, 100, 300, 200));
    EXPECT_EQ(model->activeScreenIndex(), 0);
    EXPECT_FALSE(model->hoveredWindowRect());
    view(0)->handleDoubleTap(QPointF(150, 150));
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->kind, SelectionOutcome::Kind::finish);
    EXPECT_EQ(outcome->image, contexts[0].image.copy(100, 100, 300, 200));
}

TEST_F(OverlayControllerTest, ViewPaintsTheFrozenImageUnderTheVeilAndTheSelectionClear)
{
    start();
    controller.model()->setActiveScreenIndex(0);
    controller.model()->setSelectionRect(QRectF(100, 100, 200, 100));
    const QImage shot = view(0)->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shot.size(), QSize(800, 600));
    // Inside the selection the frozen pixels show as they are...
    EXPECT_EQ(shot.pixel(200, 150), contexts[0].image.pixel(200, 150));
    // ...outside they are dimmed.
    EXPECT_LT(qRed(shot.pixel(600, 300)), qRed(contexts[0].image.pixel(600, 300)) + 1);
    EXPECT_NE(shot.pixel(600, 300), contexts[0].image.pixel(600, 300));
}

// --- Finishing with the text editor open -------------------------------------

namespace {

void sendMouse(QWidget *target, QEvent::Type type, QPointF at, Qt::MouseButtons buttons)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, at, target->mapToGlobal(at), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &e);
}

// Press, a wobble of `wobble` points to the right, release there.
void clickWithWobble(QWidget *target, QPointF at, double wobble)
{
    sendMouse(target, QEvent::MouseButtonPress, at, Qt::LeftButton);
    sendMouse(target, QEvent::MouseMove, at + QPointF(wobble, 0), Qt::LeftButton);
    sendMouse(target, QEvent::MouseButtonRelease, at + QPointF(wobble, 0), Qt::NoButton);
}

Annotation textAnnotation(const QString &text)
{
    Annotation a;
    a.tool = AnnotationTool::text;
    a.start = a.end = QPointF(20, 20);
    a.text = text;
    a.maxWidth = 200;
    a.style.fontSize = 24;
    return a;
}

} // namespace

TEST_F(OverlayControllerTest, EveryWayOfFinishingKeepsTheTextBeingTyped)
{
    // What the output must look like: the same text, committed beforehand.
    start();
    controller.model()->setActiveScreenIndex(0);
    controller.model()->setSelectionRect(QRectF(0, 0, 300, 100));
    controller.model()->appendAnnotation(textAnnotation(QStringLiteral("Quorvel")));
    controller.finish(SelectionOverlayController::FinishKind::complete);
    ASSERT_TRUE(outcome);
    const QImage expected = outcome->image.convertToFormat(QImage::Format_RGB32);
    ASSERT_NE(expected, contexts[0].image.copy(0, 0, 300, 100));

    using FK = SelectionOverlayController::FinishKind;
    const std::vector<std::pair<const char *, std::function<void()>>> ways = {
        {"complete", [&] { controller.finish(FK::complete); }},
        {"copy", [&] { controller.finish(FK::copy); }},
        {"saveAs", [&] { controller.finish(FK::saveAs); }},
        {"pin", [&] { controller.finish(FK::pin); }},
        {"ai", [&] { controller.finish(FK::ai); }},
        {"model callback", [&] { SelectionModel::call(controller.model()->onCopy); }},
    };
    for (const auto &[name, finishNow] : ways) {
        for (const bool reopened : {false, true}) {
            start();
            SelectionModel *model = controller.model();
            model->setActiveScreenIndex(0);
            model->setSelectionRect(QRectF(0, 0, 300, 100));
            if (reopened) {
                // An existing text opened again: it is out of the list while typed.
                model->appendAnnotation(textAnnotation(QStringLiteral("Quorvel")));
                model->beginEditingAnnotation(0);
                ASSERT_TRUE(model->annotations().isEmpty());
            } else {
                model->setStyle(textAnnotation({}).style);
                model->beginNewText(QPointF(20, 20), 200);
                auto session = *model->editingText();
                session.text = QStringLiteral("Quorvel");
                session.style = textAnnotation({}).style;
                model->setEditingText(session);
            }
            finishNow();
            ASSERT_TRUE(outcome) << name;
            EXPECT_FALSE(model->editingText()) << name;
            EXPECT_EQ(outcome->image.convertToFormat(QImage::Format_RGB32), expected)
                << name << (reopened ? " (re-opened text)" : " (new text)");
        }
    }
}

// --- Clicks on a real mouse move a little ------------------------------------

TEST_F(OverlayControllerTest, AClickThatWobblesAPixelIsStillAClick)
{
    start();
    SelectionModel *model = controller.model();
    model->setActiveScreenIndex(0);
    model->setSelectionRect(QRectF(100, 100, 400, 300));

    // The text tool places a text where the button went down.
    model->setTool(AnnotationTool::text);
    clickWithWobble(view(0), QPointF(200, 200), 1);
    ASSERT_TRUE(model->editingText());
    EXPECT_EQ(model->editingText()->origin, QPointF(200, 200));
    model->cancelTextEditing();

    // The badge tool places a badge.
    model->setTool(AnnotationTool::badge);
    clickWithWobble(view(0), QPointF(300, 250), 2);
    ASSERT_EQ(model->annotations().size(), 1);
    EXPECT_EQ(model->annotations()[0].tool, AnnotationTool::badge);
    model->cancelTextEditing();

    // A wobbling click on an annotation selects it; the selection stays put.
    model->setTool(std::nullopt);
    clickWithWobble(view(0), model->annotations()[0].start, 2);
    EXPECT_EQ(model->selectedAnnotationID(), model->annotations()[0].id);
    EXPECT_EQ(model->selectionRect(), QRectF(100, 100, 400, 300));

    // A real drag still draws: 20 points with the rectangle tool.
    model->setSelectedAnnotationID(std::nullopt);
    model->setTool(AnnotationTool::rect);
    sendMouse(view(0), QEvent::MouseButtonPress, QPointF(150, 150), Qt::LeftButton);
    sendMouse(view(0), QEvent::MouseMove, QPointF(160, 160), Qt::LeftButton);
    sendMouse(view(0), QEvent::MouseMove, QPointF(170, 170), Qt::LeftButton);
    sendMouse(view(0), QEvent::MouseButtonRelease, QPointF(170, 170), Qt::NoButton);
    ASSERT_EQ(model->annotations().size(), 2);
    EXPECT_EQ(model->annotations()[1].start, QPointF(150, 150));
    EXPECT_EQ(model->annotations()[1].end, QPointF(170, 170));
}

TEST_F(OverlayControllerTest, AWobblingClickInColourPickModeCopiesTheColour)
{
    contexts[0].image.setPixel(100, 50, qRgb(0, 255, 0));
    controller.colorPickMode = true;
    start();
    QGuiApplication::clipboard()->clear();
    QCursor::setPos(100, 50);
    clickWithWobble(view(0), QPointF(100, 50), 1);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("#00FF00"));
}

// --- The keyboard path of text editing, through the session's real filter ----

TEST_F(OverlayControllerTest, TypingKeysGoThroughTheFilterInTheirOrder)
{
    start();
    SelectionModel *model = controller.model();
    model->setActiveScreenIndex(0);
    model->setSelectionRect(QRectF(0, 0, 400, 300));
    model->beginNewText(QPointF(20, 20), 200);
    auto session = *model->editingText();
    session.text = QStringLiteral("ni");
    model->setEditingText(session);
    AnnotationTextEditor *editor = view(0)->findChild<AnnotationTextEditor *>();
    ASSERT_NE(editor, nullptr);

    // An input method composes: Return and Esc are its own.
    QInputMethodEvent composing(QStringLiteral("hao"), {});
    QCoreApplication::sendEvent(editor, &composing);
    QTest::keyClick(window(0), Qt::Key_Return);
    QTest::keyClick(window(0), Qt::Key_Escape);
    ASSERT_TRUE(model->editingText()) << "Return or Esc reached the text while composing";
    EXPECT_FALSE(outcome);
    QInputMethodEvent committed;
    committed.setCommitString(QStringLiteral("好"));
    QCoreApplication::sendEvent(editor, &committed);

    // Shift+Return breaks the line; Return commits.
    QTest::keyClick(window(0), Qt::Key_Return, Qt::ShiftModifier);
    ASSERT_TRUE(model->editingText());
    EXPECT_TRUE(model->editingText()->text.endsWith(QLatin1Char('\n')));
    QTest::keyClick(window(0), Qt::Key_Return);
    EXPECT_FALSE(model->editingText());
    ASSERT_EQ(model->annotations().size(), 1);
    EXPECT_FALSE(outcome);

    // Esc cancels a new text and leaves nothing.
    model->beginNewText(QPointF(50, 50), 200);
    QTest::keyClick(window(0), Qt::Key_Escape);
    EXPECT_FALSE(model->editingText());
    EXPECT_EQ(model->annotations().size(), 1);
    EXPECT_FALSE(outcome);

    // Esc: the open picker first, then the selected annotation, then the session.
    model->setSelectedAnnotationID(model->annotations()[0].id);
    model->setTemplatePickerVisible(true);
    QTest::keyClick(window(0), Qt::Key_Escape);
    EXPECT_FALSE(model->isTemplatePickerVisible());
    EXPECT_TRUE(model->selectedAnnotationID());
    QTest::keyClick(window(0), Qt::Key_Escape);
    EXPECT_FALSE(model->selectedAnnotationID());
    EXPECT_EQ(model->annotations().size(), 1);
    EXPECT_FALSE(outcome);
    // Delete removes the selected annotation and nothing else; with none selected it does nothing.
    model->setSelectedAnnotationID(model->annotations()[0].id);
    QTest::keyClick(window(0), Qt::Key_Delete);
    EXPECT_TRUE(model->annotations().isEmpty());
    QTest::keyClick(window(0), Qt::Key_Delete);
    EXPECT_FALSE(outcome);
    QTest::keyClick(window(0), Qt::Key_Escape);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->kind, SelectionOutcome::Kind::cancelled);
}

// --- Where the tool strip sits -------------------------------------------------

TEST_F(OverlayControllerTest, TheToolStripKeepsItsDistancesToTheSelectionAndTheEdges)
{
    start();
    SelectionModel *model = controller.model();
    model->setActiveScreenIndex(0);
    auto *group = view(0)->findChild<AnnotationToolbarGroup *>();
    ASSERT_NE(group, nullptr);
    auto stripRect = [&] {
        QWidget *strip = group->toolStrip();
        return QRect(strip->mapTo(view(0), QPoint(0, 0)), strip->size());
    };

    // Room below: the strip's top edge 20 points under the selection.
    model->setSelectionRect(QRectF(200, 100, 300, 150));
    EXPECT_NEAR(stripRect().top(), 250 + 20, 1);
    EXPECT_NEAR(stripRect().center().x(), 350, 1);

    // No room below: its bottom edge 20 points over the selection.
    model->setSelectionRect(QRectF(200, 400, 300, 180));
    EXPECT_NEAR(stripRect().bottom() + 1, 400 - 20, 1);

    // Pushed against the display's right edge: 8 points from it.
    model->setSelectionRect(QRectF(700, 100, 90, 90));
    EXPECT_NEAR(stripRect().right() + 1, 800 - 8, 1);

    // A selection covering the display: 8 points under the top edge.
    model->setSelectionRect(QRectF(0, 0, 800, 600));
    EXPECT_NEAR(stripRect().top(), 8, 1);

    // Clicks are kept from the selection over the bars themselves.
    model->setSelectionRect(QRectF(200, 100, 300, 150));
    const auto frame = view(0)->toolbarFrame();
    ASSERT_TRUE(frame);
    EXPECT_NEAR(frame->top(), 270, 1);
}

TEST_F(OverlayControllerTest, PickersAreExclusiveThroughTheRealStrip)
{
    start();
    SelectionModel *model = controller.model();
    model->setActiveScreenIndex(0);
    model->setSelectionRect(QRectF(200, 100, 300, 150));
    auto *group = view(0)->findChild<AnnotationToolbarGroup *>();
    ASSERT_NE(group, nullptr);
    PrimaryToolStrip *strip = group->toolStrip();
    auto click = [&](const char *icon) {
        QWidget *button = strip->buttonWithIcon(QString::fromLatin1(icon));
        ASSERT_NE(button, nullptr) << icon;
        QTest::mouseClick(button, Qt::LeftButton);
    };
    click("rectangle.split.2x1");
    EXPECT_TRUE(model->isTemplatePickerVisible());
    EXPECT_FALSE(model->isWatermarkPickerVisible());
    click("drop");
    EXPECT_TRUE(model->isWatermarkPickerVisible());
    EXPECT_FALSE(model->isTemplatePickerVisible());
    click("rectangle.split.2x1");
    EXPECT_TRUE(model->isTemplatePickerVisible());
    EXPECT_FALSE(model->isWatermarkPickerVisible());
    click("rectangle.split.2x1");
    EXPECT_FALSE(model->isTemplatePickerVisible());
    EXPECT_FALSE(outcome);
}
