// The editor's canvas on the test desktop (scale 1, no compositor): an image
// larger than the screen comes back exactly, at its own size, untouched and
// after a quarter turn; the tool strip is there at once; a drag past the
// image's edge keeps the selection on the image.
#include "capture/EditorCanvas.h"
#include "editor/AnnotationToolbarGroup.h"
#include "editor/KeyableOverlayWindow.h"
#include "editor/SelectionModel.h"
#include "editor/SelectionOverlayController.h"
#include "editor/SelectionOverlayView.h"
#include "support/TestSupport.h"

#include <QColorSpace>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

void xdotool(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    testsupport::waitUntil([&] { return p.state() == QProcess::NotRunning; }, 10000);
}

QImage pattern(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb((x * 7 + y) & 0xFF, (y * 13) & 0xFF, ((x ^ y) * 3) & 0xFF));
    return img;
}

QImage plain(QImage image)
{
    image = image.convertToFormat(QImage::Format_RGB32);
    image.setColorSpace(QColorSpace());
    image.setDevicePixelRatio(1);
    return image;
}

class CanvasX11 : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!testsupport::haveX11())
            GTEST_SKIP() << "needs the X server of scripts/test-env.sh";
        screen = QGuiApplication::primaryScreen();
    }
    void TearDown() override
    {
        if (!controller.windows().isEmpty())
            controller.complete(SelectionOutcome::cancelled());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Opens the canvas of `image`; its rectangle on the screen.
    QRectF open(const QImage &image)
    {
        const auto canvas = letterboxImage(image, screen);
        EXPECT_TRUE(canvas.has_value());
        if (!canvas)
            return {};
        outcome.reset();
        controller.canvasMode = true;
        controller.presetSelection = canvas->imageRect;
        controller.present({ScreenContext{screen, canvas->canvas}}, [this](SelectionOutcome o) { outcome = std::move(o); });
        EXPECT_EQ(controller.windows().size(), 1);
        testsupport::waitUntil([&] { return controller.windows().first()->windowHandle()->isExposed(); }, 10000);
        return canvas->imageRect;
    }

    QImage finishWithReturn()
    {
        xdotool({QStringLiteral("key"), QStringLiteral("Return")});
        testsupport::waitUntil([&] { return outcome.has_value(); }, 10000);
        return outcome && outcome->kind == SelectionOutcome::Kind::finish ? outcome->image : QImage();
    }

    QScreen *screen = nullptr;
    SelectionOverlayController controller;
    std::optional<SelectionOutcome> outcome;
};

} // namespace

TEST_F(CanvasX11, ALargeImageComesBackExactlyAndAfterAQuarterTurn)
{
    const QImage image = pattern(3000, 2000);
    const QRectF rect = open(image);
    // The size label reads the image's pixels, not the points it covers.
    auto *view = qobject_cast<SelectionOverlayView *>(controller.windows().first()->contentView());
    ASSERT_TRUE(view);
    EXPECT_EQ(view->sizeLabelText(rect), QStringLiteral("3000 × 2000"));
    EXPECT_EQ(plain(finishWithReturn()), plain(image));

    const std::optional<QImage> turned = rotateImageClockwise(image);
    ASSERT_TRUE(turned.has_value());
    ASSERT_EQ(turned->size(), QSize(2000, 3000));
    open(*turned);
    EXPECT_EQ(plain(finishWithReturn()), plain(*turned));
}

TEST_F(CanvasX11, TheToolStripIsThereAtOnce)
{
    const QRectF rect = open(pattern(1200, 700));
    auto *view = qobject_cast<SelectionOverlayView *>(controller.windows().first()->contentView());
    ASSERT_TRUE(view);
    auto *group = view->findChild<AnnotationToolbarGroup *>();
    ASSERT_TRUE(group);
    // Without touching anything: shown, on the screen, beside the image.
    ASSERT_TRUE(testsupport::waitUntil([&] { return group->isVisible(); }));
    const QRect g = group->geometry();
    EXPECT_TRUE(view->rect().contains(g.center())) << g.x() << "," << g.y();
    EXPECT_GT(g.center().y(), rect.center().y());
    EXPECT_LT(std::abs(g.center().x() - rect.center().x()), 2.0);
    // And painted there: the strip's pixels differ from the backdrop.
    const QImage shot = screen->grabWindow(0).toImage();
    const QPoint c = view->mapToGlobal(group->geometry().center());
    EXPECT_NE(shot.pixelColor(c), shot.pixelColor(QPoint(5, screen->geometry().height() - 5)));
}

TEST_F(CanvasX11, DragsPastTheImageKeepTheSelectionOnIt)
{
    const QImage image = pattern(1000, 600);
    const QRectF rect = open(image);
    // The bottom-right corner dragged 20 px outwards, onto the backdrop.
    const QPoint corner = rect.bottomRight().toPoint();
    xdotool({QStringLiteral("mousemove"), QString::number(corner.x()), QString::number(corner.y()),
             QStringLiteral("mousedown"), QStringLiteral("1"), QStringLiteral("mousemove"),
             QString::number(corner.x() + 10), QString::number(corner.y() + 10), QStringLiteral("mousemove"),
             QString::number(corner.x() + 20), QString::number(corner.y() + 20), QStringLiteral("mouseup"),
             QStringLiteral("1")});
    QCoreApplication::processEvents();
    ASSERT_TRUE(controller.model());
    EXPECT_TRUE(rect.contains(*controller.model()->selectionRect()));
    // Arrow keys do not push it off either.
    xdotool({QStringLiteral("key"), QStringLiteral("Right"), QStringLiteral("Down")});
    QCoreApplication::processEvents();
    EXPECT_TRUE(rect.contains(*controller.model()->selectionRect()));
    // A new selection dragged from the backdrop into the image starts at its edge.
    const QPoint from = (rect.topLeft() - QPointF(30, 30)).toPoint();
    xdotool({QStringLiteral("mousemove"), QString::number(from.x()), QString::number(from.y()),
             QStringLiteral("mousedown"), QStringLiteral("1"), QStringLiteral("mousemove"),
             QString::number(from.x() + 100), QString::number(from.y() + 100), QStringLiteral("mousemove"),
             QString::number(from.x() + 200), QString::number(from.y() + 150), QStringLiteral("mouseup"),
             QStringLiteral("1")});
    ASSERT_TRUE(testsupport::waitUntil([&] {
        const auto s = controller.model()->selectionRect();
        return s && s->width() < rect.width() / 2;
    }));
    EXPECT_TRUE(rect.contains(*controller.model()->selectionRect()));
    const QImage out = finishWithReturn();
    ASSERT_FALSE(out.isNull());
    // Every pixel of the output is the image's own (its top-left corner).
    EXPECT_EQ(plain(out), plain(image.copy(0, 0, out.width(), out.height())));
}

TEST_F(CanvasX11, BadgesWithRealClicks)
{
    // Real clicks (pointer moved by xdotool, the label editor taking the
    // keyboard): a badge, a click that closes its label, the next badge.
    const QRectF rect = open(pattern(1000, 600));
    SelectionModel *model = controller.model();
    model->setTool(AnnotationTool::badge);
    auto click = [&](QPointF p) {
        xdotool({QStringLiteral("mousemove"), QString::number(int(p.x())), QString::number(int(p.y())),
                 QStringLiteral("click"), QStringLiteral("1")});
        testsupport::waitUntil([] { return false; }, 400);
    };
    click(rect.topLeft() + QPointF(100, 100));
    ASSERT_EQ(model->annotations().size(), 1);
    EXPECT_TRUE(model->editingText());
    click(rect.topLeft() + QPointF(100, 300));
    EXPECT_FALSE(model->editingText());
    click(rect.topLeft() + QPointF(100, 300));
    EXPECT_EQ(model->annotations().size(), 2);
}
