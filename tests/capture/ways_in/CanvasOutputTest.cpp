// An image opened in the editor comes out of it unchanged: the letterboxed
// canvas, shown on a display of 2 device pixels per point, cropped back at
// the preset selection, gives exactly the image's pixels.
#include "capture/EditorCanvas.h"
#include "PatternImage.h"
#include "editor/SelectionModel.h"
#include "editor/SelectionOverlayController.h"

#include <QColorSpace>
#include <QGuiApplication>
#include <QScreen>
#include <gtest/gtest.h>

namespace {


} // namespace

TEST(CanvasOutput, FinishingAnUntouchedCanvasGivesTheImageBackAtScaleTwo)
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    ASSERT_EQ(screens.size(), 2) << "run with the two-screen offscreen configuration";
    QScreen *retina = screens[1];
    ASSERT_DOUBLE_EQ(retina->devicePixelRatio(), 2.0);

    // Smaller than the room (kept 1:1) and larger (fitted): both pixel-exact.
    for (const QSize size : {QSize(300, 200), QSize(1600, 1200), QSize(301, 199)}) {
        const QImage image = pattern(size.width(), size.height());
        const auto canvas = letterboxImage(image, retina);
        ASSERT_TRUE(canvas.has_value()) << size.width();

        SelectionOverlayController controller;
        controller.canvasMode = true;
        controller.presetSelection = canvas->imageRect;
        std::optional<SelectionOutcome> outcome;
        controller.present({ScreenContext{retina, canvas->canvas}}, [&](SelectionOutcome o) { outcome = std::move(o); });
        ASSERT_EQ(controller.model()->selectionRect(), canvas->imageRect);
        controller.finish(SelectionOverlayController::FinishKind::complete);
        ASSERT_TRUE(outcome.has_value());
        ASSERT_EQ(outcome->kind, SelectionOutcome::Kind::finish);
        EXPECT_EQ(outcome->image.size(), image.size()) << size.width() << "x" << size.height();
        // Pixel for pixel (the canvas carries sRGB, the source no colour space).
        QImage out = outcome->image.convertToFormat(QImage::Format_RGB32);
        QImage in = image.convertToFormat(QImage::Format_RGB32);
        out.setColorSpace(QColorSpace());
        in.setColorSpace(QColorSpace());
        EXPECT_EQ(out, in) << size.width() << "x" << size.height();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
