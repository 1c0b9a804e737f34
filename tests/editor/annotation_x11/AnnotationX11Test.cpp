// End to end on a real X server: an overlay session over a frozen display,
// driven with xdotool like a user: select an area, draw an arrow, type a text,
// draw a rectangle and undo it, press Return, and look at the image that
// comes out.
#include "support/TestSupport.h"
#include "editor/AnnotationPalette.h"
#include "editor/KeyableOverlayWindow.h"
#include "editor/SelectionModel.h"
#include "editor/SelectionOverlayController.h"
#include "editor/toolbar/PrimaryToolStrip.h"

#include <QApplication>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

bool xdotool(const QStringList &args) { return QProcess::execute(QStringLiteral("xdotool"), args) == 0; }

bool dragWithMouse(QPoint from, QPoint to)
{
    const QPoint mid = (from + to) / 2;
    return xdotool({"mousemove", QString::number(from.x()), QString::number(from.y()), "mousedown", "1", "mousemove",
                    QString::number(mid.x()), QString::number(mid.y()), "mousemove", QString::number(to.x()),
                    QString::number(to.y()), "mouseup", "1"});
}

bool clickAt(QPoint p)
{
    return xdotool({"mousemove", QString::number(p.x()), QString::number(p.y()), "click", "1"});
}

bool isNear(QRgb c, const QColor &want, int tolerance = 6)
{
    return std::abs(qRed(c) - want.red()) <= tolerance && std::abs(qGreen(c) - want.green()) <= tolerance &&
           std::abs(qBlue(c) - want.blue()) <= tolerance;
}

} // namespace

TEST(AnnotationX11, DrawArrowAndTextUndoARectangleAndFinish)
{
    if (!testsupport::haveX11())
        GTEST_SKIP() << "needs an X server";
    QScreen *screen = QGuiApplication::primaryScreen();
    ASSERT_TRUE(screen);
    const QRect geometry = screen->geometry();
    QImage frozen(geometry.size() * screen->devicePixelRatio(), QImage::Format_RGB32);
    const QColor grey(96, 96, 96);
    frozen.fill(grey);

    SelectionOverlayController controller;
    controller.storedStyle = [] { return std::optional<AnnotationStyle>(AnnotationStyle()); };
    controller.storeStyle = [](const AnnotationStyle &) {};
    controller.showToast = [](const QString &, const QString &, std::optional<QColor>) {};
    std::optional<SelectionOutcome> outcome;
    controller.present({ScreenContext{screen, frozen}}, [&](SelectionOutcome o) { outcome = std::move(o); });
    ASSERT_TRUE(testsupport::waitUntil([&] { return !controller.windows().isEmpty() && controller.windows()[0]->isVisible(); }));
    SelectionModel *model = controller.model();
    ASSERT_TRUE(model);
    const QPoint o = geometry.topLeft();

    // The area.
    ASSERT_TRUE(dragWithMouse(o + QPoint(200, 150), o + QPoint(1000, 650)));
    ASSERT_TRUE(testsupport::waitUntil([&] { return model->selectionRect().has_value(); }));
    auto *strip = controller.windows()[0]->findChild<PrimaryToolStrip *>();
    ASSERT_TRUE(strip);
    ASSERT_TRUE(testsupport::waitUntil([&] { return strip->isVisible(); }));
    auto chooseTool = [&](AnnotationTool tool) {
        QWidget *button = strip->toolButton(tool);
        return clickAt(button->mapToGlobal(button->rect().center())) &&
               testsupport::waitUntil([&] { return model->tool() == tool; });
    };

    // An arrow.
    ASSERT_TRUE(chooseTool(AnnotationTool::arrow));
    ASSERT_TRUE(dragWithMouse(o + QPoint(300, 300), o + QPoint(600, 300)));
    ASSERT_TRUE(testsupport::waitUntil([&] { return model->annotations().size() == 1; }));

    // A text, typed into the in-place editor and committed with Return.
    ASSERT_TRUE(chooseTool(AnnotationTool::text));
    ASSERT_TRUE(clickAt(o + QPoint(400, 500)));
    ASSERT_TRUE(testsupport::waitUntil([&] { return model->editingText().has_value(); }));
    ASSERT_TRUE(testsupport::waitUntil([&] { return QApplication::focusWidget() != nullptr; }));
    ASSERT_TRUE(xdotool({"type", "--delay", "30", "HELLO"}));
    ASSERT_TRUE(testsupport::waitUntil([&] { return model->editingText() && model->editingText()->text == "HELLO"; }))
        << (model->editingText() ? model->editingText()->text.toStdString() : "no session");
    ASSERT_TRUE(xdotool({"key", "Return"}));
    ASSERT_TRUE(testsupport::waitUntil([&] { return model->annotations().size() == 2 && !model->editingText(); }));
    EXPECT_EQ(model->annotations().last().text, QStringLiteral("HELLO"));

    // A filled rectangle, then Ctrl+Z takes it away again.
    ASSERT_TRUE(chooseTool(AnnotationTool::rect));
    AnnotationStyle filled = model->style();
    filled.shapeVariant = ShapeVariant::fill;
    model->setStyle(filled);
    ASSERT_TRUE(dragWithMouse(o + QPoint(700, 200), o + QPoint(900, 400)));
    ASSERT_TRUE(testsupport::waitUntil([&] { return model->annotations().size() == 3; }));
    ASSERT_TRUE(xdotool({"key", "ctrl+z"}));
    ASSERT_TRUE(testsupport::waitUntil([&] { return model->annotations().size() == 2; }));

    ASSERT_TRUE(xdotool({"key", "Return"}));
    ASSERT_TRUE(testsupport::waitUntil([&] { return outcome.has_value(); }));
    ASSERT_EQ(outcome->kind, SelectionOutcome::Kind::finish);

    // Written out and read back, as the capture flow stores it.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("annotated.png"));
    ASSERT_TRUE(outcome->image.save(path));
    const QImage saved(path);
    ASSERT_EQ(saved.size(), QSize(800, 500));
    const double s = screen->devicePixelRatio();
    auto at = [&](int x, int y) { return saved.pixel(int((x - 200) * s), int((y - 150) * s)); };
    EXPECT_TRUE(isNear(at(450, 300), annotationColor(0))) << "the arrow's shaft";
    EXPECT_TRUE(isNear(at(450, 340), grey)) << "beside the arrow";
    EXPECT_TRUE(isNear(at(800, 300), grey)) << "the undone rectangle is gone";
    int ink = 0;
    for (int y = 500; y < 520; ++y)
        for (int x = 400; x < 460; ++x)
            ink += isNear(at(x, y), annotationColor(0), 40) ? 1 : 0;
    EXPECT_GT(ink, 20) << "the text";
}
