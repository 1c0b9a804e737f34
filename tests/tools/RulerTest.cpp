// The ruler's model (snapping, readings) and its gestures and keys through the
// controller and the overlay view, offscreen.
#include "tools/RulerController.h"
#include "tools/RulerModel.h"
#include "tools/RulerOverlayView.h"
#include "core/ToastPresenter.h"
#include "editor/KeyableOverlayWindow.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

QImage grey(int w, int h, int value)
{
    QImage img(w, h, QImage::Format_Grayscale8);
    img.fill(QColor(value, value, value));
    return img;
}

void setGrey(QImage &img, int x, int y, int value)
{
    img.setPixel(x, y, qRgb(value, value, value));
}

std::unique_ptr<RulerModel> modelOf(const QImage &img, double scale = 1)
{
    return RulerModel::make(img, scale, QSizeF(img.width() / scale, img.height() / scale));
}

TEST(RulerModel, GreyCopyIsPackedRowByRow)
{
    // 5 px rows: Grayscale8 pads them to 8 bytes, the model must not.
    QImage img = grey(5, 3, 10);
    setGrey(img, 4, 0, 200);
    setGrey(img, 0, 1, 201);
    auto m = modelOf(img);
    ASSERT_TRUE(m);
    ASSERT_EQ(m->luma().size(), 15u);
    EXPECT_EQ(m->luma()[4], 200);
    EXPECT_EQ(m->luma()[5], 201);
    EXPECT_FALSE(RulerModel::make(QImage(), 1, QSizeF(10, 10)));
}

TEST(RulerModel, UniformImageSnapsToTheWholeImageAtAnyScale)
{
    for (double scale : {1.0, 2.0}) {
        auto m = modelOf(grey(40, 30, 90), scale);
        m->hover(QPointF(3, 4));
        ASSERT_TRUE(m->snappedRect());
        EXPECT_EQ(*m->snappedRect(), QRectF(0, 0, 40 / scale, 30 / scale));
        EXPECT_EQ(m->snappedReading(), QStringLiteral("40 × 30 px"));
    }
}

TEST(RulerModel, LonePixelIsOnePixelBlock)
{
    QImage img = grey(20, 20, 100);
    setGrey(img, 10, 10, 200);
    for (double scale : {1.0, 2.0}) {
        auto m = modelOf(img, scale);
        m->hover(QPointF(10 / scale, 10 / scale));
        EXPECT_EQ(*m->snappedRect(), QRectF(10 / scale, 10 / scale, 1 / scale, 1 / scale));
        EXPECT_EQ(m->snappedReading(), QStringLiteral("1 × 1 px"));
    }
}

TEST(RulerModel, TwentyFourMatchesTwentyFiveEndsTheBlock)
{
    QImage img = grey(30, 30, 100);
    for (int y = 0; y < 30; ++y) {
        setGrey(img, 11, y, 124); // +24: inside
        setGrey(img, 12, y, 125); // +25: ends it
    }
    for (int x = 0; x < 30; ++x) {
        setGrey(img, x, 21, 76); // −24: inside
        setGrey(img, x, 22, 75); // −25: ends it
    }
    auto m = modelOf(img);
    m->hover(QPointF(5, 5));
    EXPECT_EQ(*m->snappedRect(), QRectF(0, 0, 12, 22));
}

TEST(RulerModel, ComparesWithThePixelUnderTheMouseNotTheNeighbour)
{
    // A gradient of 5 per column: every step is small, but the 6th column
    // away is 30 from the start.
    QImage img(20, 1, QImage::Format_Grayscale8);
    for (int x = 0; x < 20; ++x)
        setGrey(img, x, 0, 50 + 5 * x);
    auto m = modelOf(img);
    m->hover(QPointF(0, 0));
    EXPECT_EQ(*m->snappedRect(), QRectF(0, 0, 5, 1)); // 50…70 match, 75 does not
}

TEST(RulerModel, LShapeGivesTheCrossThroughTheMouse)
{
    QImage img = grey(40, 40, 200);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            if ((y < 10 && x < 30) || (x < 10 && y < 30))
                setGrey(img, x, y, 20);
    auto m = modelOf(img);
    m->hover(QPointF(5, 5));
    EXPECT_EQ(*m->snappedRect(), QRectF(0, 0, 30, 30));
    m->hover(QPointF(20, 5));
    EXPECT_EQ(*m->snappedRect(), QRectF(0, 0, 30, 10));
}

TEST(RulerModel, EdgesAndPointsOffTheImage)
{
    auto m = modelOf(grey(40, 30, 90), 2);
    m->hover(QPointF(19.9, 14.9)); // last column and row
    EXPECT_EQ(*m->snappedRect(), QRectF(0, 0, 20, 15));
    m->hover(QPointF(-0.3, 2)); // truncates to column 0
    ASSERT_TRUE(m->snappedRect());
    EXPECT_EQ(m->snappedRect()->x(), 0);
    m->hover(QPointF(20, 2)); // x × scale = pxWidth
    EXPECT_FALSE(m->snappedRect());
    EXPECT_FALSE(m->snappedReading());
    EXPECT_EQ(m->cursor(), QPointF(20, 2));
    m->hover(QPointF(2, -1));
    EXPECT_FALSE(m->snappedRect());
}

TEST(RulerModel, DragReadings)
{
    struct Case {
        double scale;
        QPointF start, end;
        const char *text;
    } cases[] = {
        {1, {0, 0}, {30, 40}, "Δ30, 40 · 50 px · 53°"},
        {2, {0, 0}, {15, 20}, "Δ30, 40 · 50 px · 53°"},
        {1, {5, 5}, {5, 5}, "Δ0, 0 · 0 px · 0°"},
        {1, {20, 20}, {10, 10}, "Δ10, 10 · 14 px · 135°"},
        {1, {20, 20}, {10, 30}, "Δ10, 10 · 14 px · 135°"},
        {1, {0, 0}, {10, -10}, "Δ10, 10 · 14 px · 45°"},
        {1, {0, 10}, {0, 0}, "Δ0, 10 · 10 px · 90°"},
        {1, {10, 0}, {0, 0}, "Δ10, 0 · 10 px · 180°"},
        {2, {100 / 2.0, 100 / 2.0}, {400 / 2.0, 500 / 2.0}, "Δ300, 400 · 500 px · 53°"},
    };
    for (const Case &c : cases) {
        auto m = modelOf(grey(4, 4, 0), c.scale);
        m->setDragStart(c.start);
        EXPECT_FALSE(m->dragReading());
        m->setDragEnd(c.end);
        EXPECT_EQ(m->dragReading(), QString::fromUtf8(c.text)) << c.text;
    }
}

TEST(RulerModel, NotifiesOnlyOnChange)
{
    auto m = modelOf(grey(40, 30, 90));
    QSignalSpy spy(m.get(), &RulerModel::changed);
    m->hover(QPointF(3, 4));
    const int first = spy.count();
    EXPECT_GE(first, 1);
    m->hover(QPointF(3, 4));
    EXPECT_EQ(spy.count(), first);
    m->hover(QPointF(5, 6)); // same block: only the cursor moves
    EXPECT_EQ(spy.count(), first + 1);
}

// --- Controller and gestures -------------------------------------------------

class Ruler : public ::testing::Test {
protected:
    void SetUp() override
    {
        screen = QGuiApplication::primaryScreen();
        ASSERT_TRUE(screen);
        const QSize px = screen->geometry().size() * screen->devicePixelRatio();
        image = QImage(px, QImage::Format_RGB32);
        image.fill(QColor(20, 20, 30));
        for (int y = 100; y < 200; ++y)
            for (int x = 100; x < 300; ++x)
                image.setPixel(x, y, qRgb(200, 200, 40));
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        RulerController::shared().present(image, screen);
        ASSERT_TRUE(RulerController::shared().isPresented());
        view = RulerController::shared().view();
        ASSERT_TRUE(view);
    }
    void TearDown() override { RulerController::shared().dismiss(); }

    void mouse(QEvent::Type type, QPointF p, Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        QMouseEvent e(type, p, view->mapToGlobal(p), button, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(view, &e);
    }
    void drag(QPointF from, QPointF to)
    {
        mouse(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        mouse(QEvent::MouseMove, (from + to) / 2, Qt::NoButton, Qt::LeftButton);
        mouse(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    }
    void key(int k, Qt::KeyboardModifiers mods, const QString &text = {})
    {
        QKeyEvent e(QEvent::KeyPress, k, mods, text);
        QCoreApplication::sendEvent(view, &e);
    }
    RulerModel *model() const { return RulerController::shared().model(); }
    QString clipboard() const { return QGuiApplication::clipboard()->text(); }

    QScreen *screen = nullptr;
    QImage image;
    RulerOverlayView *view = nullptr;
};

TEST_F(Ruler, PresentShowsOneRulerWithItsMonitorsAndIgnoresASecond)
{
    EXPECT_TRUE(RulerController::shared().hasMonitors());
    EXPECT_EQ(RulerController::shared().window()->geometry(), screen->geometry());
    RulerModel *first = model();
    RulerController::shared().present(image.copy(0, 0, 10, 10), screen);
    EXPECT_EQ(model(), first);
    EXPECT_EQ(model()->pxWidth(), image.width());
}

TEST_F(Ruler, CopyAfterADragTakesTheDragReadingAfterAMoveTheSnappedOne)
{
    drag(QPointF(10, 10), QPointF(40, 50));
    EXPECT_TRUE(model()->dragCompleted());
    key(Qt::Key_C, Qt::ControlModifier, QStringLiteral("\x03"));
    EXPECT_EQ(clipboard(), QStringLiteral("Δ30, 40 · 50 px · 53°"));
    EXPECT_FALSE(RulerController::shared().isPresented());

    RulerController::shared().present(image, screen);
    view = RulerController::shared().view();
    drag(QPointF(10, 10), QPointF(40, 50));
    mouse(QEvent::MouseMove, QPointF(150, 150), Qt::NoButton, Qt::NoButton); // the drag clears
    EXPECT_FALSE(model()->dragStart());
    // Shift does not change Ctrl+C.
    key(Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier, QStringLiteral("\x03"));
    EXPECT_EQ(clipboard(), QStringLiteral("200 × 100 px"));
    EXPECT_FALSE(RulerController::shared().isPresented());
}

TEST_F(Ruler, CtrlCWithoutAReadingCopiesNothingAndStaysOpen)
{
    key(Qt::Key_C, Qt::ControlModifier, QStringLiteral("\x03"));
    EXPECT_EQ(clipboard(), QStringLiteral("before"));
    EXPECT_TRUE(RulerController::shared().isPresented());
    key(Qt::Key_A, Qt::NoModifier, QStringLiteral("a")); // passes, nothing happens
    EXPECT_TRUE(RulerController::shared().isPresented());
}

TEST_F(Ruler, EscCloses)
{
    key(Qt::Key_Escape, Qt::ShiftModifier);
    EXPECT_FALSE(RulerController::shared().isPresented());
    EXPECT_FALSE(RulerController::shared().model());
    EXPECT_FALSE(RulerController::shared().hasMonitors());
}

TEST_F(Ruler, RightClickClosesAlsoMidDrag)
{
    mouse(QEvent::MouseButtonPress, QPointF(10, 10), Qt::LeftButton, Qt::LeftButton);
    mouse(QEvent::MouseMove, QPointF(60, 60), Qt::NoButton, Qt::LeftButton);
    ASSERT_TRUE(model()->dragStart());
    mouse(QEvent::MouseButtonPress, QPointF(60, 60), Qt::RightButton, Qt::LeftButton | Qt::RightButton);
    EXPECT_FALSE(RulerController::shared().isPresented());
}

TEST_F(Ruler, UnderTwoPointsNoDragStarts)
{
    mouse(QEvent::MouseButtonPress, QPointF(150, 150), Qt::LeftButton, Qt::LeftButton);
    mouse(QEvent::MouseMove, QPointF(151, 151), Qt::NoButton, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, QPointF(151, 151), Qt::LeftButton, Qt::NoButton);
    EXPECT_FALSE(model()->dragStart());
    EXPECT_FALSE(model()->dragCompleted());
    // The hover went on as usual.
    EXPECT_EQ(model()->snappedReading(), QStringLiteral("200 × 100 px"));
}

TEST_F(Ruler, WhileDraggingTheSnappedRectIsGoneAndHoverWaits)
{
    mouse(QEvent::MouseMove, QPointF(150, 150), Qt::NoButton, Qt::NoButton);
    ASSERT_TRUE(model()->snappedRect());
    mouse(QEvent::MouseButtonPress, QPointF(150, 150), Qt::LeftButton, Qt::LeftButton);
    mouse(QEvent::MouseMove, QPointF(20, 20), Qt::NoButton, Qt::LeftButton);
    EXPECT_FALSE(model()->snappedRect());
    EXPECT_EQ(model()->dragStart(), QPointF(150, 150));
    EXPECT_EQ(model()->dragEnd(), QPointF(20, 20));
    EXPECT_FALSE(model()->dragCompleted());
}

} // namespace
