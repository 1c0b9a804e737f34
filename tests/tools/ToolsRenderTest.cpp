// What the pin and the ruler draw, probed pixel by pixel offscreen.
#include "tools/PinContentView.h"
#include "tools/PinState.h"
#include "tools/RulerModel.h"
#include "tools/RulerOverlayView.h"
#include "ui/Theme.h"
#include "ui/ThemeSlider.h"

#include <QAbstractButton>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

QColor darkOf(const ThemeColor &c)
{
    return c.resolve(Appearance::dark);
}

QColor over(const QColor &top, const QColor &below)
{
    const double a = top.alphaF();
    return QColor::fromRgbF(float(top.redF() * a + below.redF() * (1 - a)), float(top.greenF() * a + below.greenF() * (1 - a)),
                            float(top.blueF() * a + below.blueF() * (1 - a)));
}

::testing::AssertionResult near(QRgb got, const QColor &want, int tolerance = 3)
{
    const QColor g(got);
    if (std::abs(g.red() - want.red()) <= tolerance && std::abs(g.green() - want.green()) <= tolerance &&
        std::abs(g.blue() - want.blue()) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << g.name().toStdString() << " want " << want.name().toStdString();
}

QImage renderWidget(QWidget &w)
{
    QImage out(w.size(), QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::black);
    w.render(&out);
    return out;
}

class PinPaint : public ::testing::Test {
protected:
    PinPaint() : image(200, 100, QImage::Format_RGB32)
    {
        image.fill(Qt::white);
        view = std::make_unique<PinContentView>(image, &state, PinContentView::Actions{});
        view->resize(200, 100);
    }
    QImage image;
    PinState state;
    std::unique_ptr<PinContentView> view;
};

TEST_F(PinPaint, FreshPinHasAHairlineBorderOnly)
{
    const QImage out = renderWidget(*view);
    EXPECT_TRUE(near(out.pixel(0, 50), over(darkOf(Theme::text16), Qt::white)));
    EXPECT_TRUE(near(out.pixel(100, 0), over(darkOf(Theme::text16), Qt::white)));
    EXPECT_TRUE(near(out.pixel(1, 50), Qt::white, 0));
    EXPECT_FALSE(view->opacityBar()->isVisibleTo(view.get()));
    EXPECT_FALSE(view->closeButton()->isVisibleTo(view.get()));
}

TEST_F(PinPaint, HoverTurnsTheBorderAccentAndShowsTheBarAndButton)
{
    view->setHovered(true);
    const QImage out = renderWidget(*view);
    EXPECT_TRUE(near(out.pixel(0, 50), darkOf(Theme::accent), 0));
    EXPECT_TRUE(near(out.pixel(1, 50), Qt::white, 0));
    ASSERT_TRUE(view->opacityBar()->isVisibleTo(view.get()));
    const QRect bar = view->opacityBar()->geometry();
    EXPECT_EQ(bar.top(), 6); // 5.6 from the top edge
    EXPECT_LE(std::abs(bar.center().x() - 100), 1);
    EXPECT_EQ(view->closeButton()->geometry(), QRect(174, 6, 20, 20));
    // The button's raised surface, opaque over the image.
    EXPECT_TRUE(near(out.pixel(184, 10), darkOf(Theme::surface), 12));
}

TEST_F(PinPaint, AltHoverOnAClickThroughPinDrawsTheSolidAccentBorderAndBadge)
{
    state.setClickThrough(true);
    view->setHovered(true);
    QImage out = renderWidget(*view);
    // Click-through and hovered: the border stays the hairline.
    EXPECT_TRUE(near(out.pixel(0, 50), over(darkOf(Theme::text16), Qt::white)));
    // The badge at the bottom-left corner, 5.6 in.
    EXPECT_TRUE(near(out.pixel(8, 100 - 8), over(darkOf(Theme::surface.withOpacity(0.95)), Qt::white), 6));
    EXPECT_TRUE(near(out.pixel(3, 100 - 8), Qt::white, 0));

    state.setTemporarilySolid(true);
    out = renderWidget(*view);
    EXPECT_TRUE(near(out.pixel(0, 50), darkOf(Theme::accent), 0));
    EXPECT_TRUE(near(out.pixel(1, 50), darkOf(Theme::accent), 0));
    EXPECT_TRUE(near(out.pixel(2, 50), Qt::white, 0));
}

TEST_F(PinPaint, LowOpacityFadesOnlyTheImage)
{
    state.setOpacity(0.05);
    EXPECT_EQ(state.opacity(), 0.1);
    view->setHovered(true);
    const QImage out = renderWidget(*view);
    // No compositor: the image is blended over the raised surface.
    const QColor surface = darkOf(Theme::surface);
    EXPECT_TRUE(near(out.pixel(60, 70), over(QColor(255, 255, 255, 26), surface)));
    EXPECT_TRUE(near(out.pixel(0, 50), darkOf(Theme::accent), 0)); // the border stays opaque
    EXPECT_DOUBLE_EQ(view->opacitySlider()->value(), 0.1);
    EXPECT_EQ(PinContentView::opacityText(state.opacity()), QStringLiteral("10%"));
}

// --- Ruler ------------------------------------------------------------------------

class RulerPaint : public ::testing::Test {
protected:
    RulerPaint() : image(400, 300, QImage::Format_RGB32)
    {
        image.fill(QColor(20, 22, 30));
        model = RulerModel::make(image, 1, QSizeF(400, 300));
        view = std::make_unique<RulerOverlayView>(model.get());
        view->resize(400, 300);
    }
    QImage image;
    std::unique_ptr<RulerModel> model;
    std::unique_ptr<RulerOverlayView> view;
};

TEST_F(RulerPaint, DragLineDotsAndNoCrossHair)
{
    model->hover(QPointF(200.5, 40.5));
    model->setDragStart(QPointF(50, 150.5));
    model->setDragEnd(QPointF(350, 150.5));
    model->setSnappedRect(std::nullopt);
    const QImage out = renderWidget(*view);
    const QColor accent = darkOf(Theme::accent);
    EXPECT_TRUE(near(out.pixel(200, 150), accent, 8));       // the line
    EXPECT_TRUE(near(out.pixel(51, 150), accent, 8));        // a dot, wider than the line
    EXPECT_TRUE(near(out.pixel(50, 152), accent, 8));
    EXPECT_TRUE(near(out.pixel(200, 152), QColor(20, 22, 30), 3));
    EXPECT_TRUE(near(out.pixel(300, 40), QColor(20, 22, 30), 0)); // no cross-hair while measuring
    // The reading's plate sits 18 pt above the midpoint.
    EXPECT_FALSE(near(out.pixel(200, 132), QColor(20, 22, 30), 2));
}

TEST_F(RulerPaint, CrossHairAtThirtyFivePercent)
{
    model->hover(QPointF(100.5, 40.5));
    const QImage out = renderWidget(*view);
    QColor faint = darkOf(Theme::accent);
    faint.setAlphaF(0.35);
    EXPECT_TRUE(near(out.pixel(300, 40), over(faint, QColor(20, 22, 30))));
    EXPECT_TRUE(near(out.pixel(100, 200), over(faint, QColor(20, 22, 30))));
    EXPECT_TRUE(near(out.pixel(300, 42), QColor(20, 22, 30), 0));
}

TEST_F(RulerPaint, LabelsStayEightPointsInsideAtACorner)
{
    const QSizeF size(60, 12);
    EXPECT_EQ(RulerOverlayView::labelRect(QPointF(0, 0), size, QSizeF(400, 300)), QRectF(8, 8, 60, 12));
    EXPECT_EQ(RulerOverlayView::labelRect(QPointF(400, 300), size, QSizeF(400, 300)), QRectF(332, 280, 60, 12));
    EXPECT_EQ(RulerOverlayView::labelRect(QPointF(200, 150), size, QSizeF(400, 300)), QRectF(170, 144, 60, 12));
    // A display narrower than the label: the right bound wins.
    EXPECT_EQ(RulerOverlayView::labelRect(QPointF(10, 10), size, QSizeF(50, 300)).x(), 50 - 60 - 8);

    // Drawn: a block at the top-left corner puts its label at (8, 8), not above the display.
    QImage corner = image;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x)
            corner.setPixel(x, y, qRgb(240, 240, 240));
    auto m = RulerModel::make(corner, 1, QSizeF(400, 300));
    RulerOverlayView v(m.get());
    v.resize(400, 300);
    m->hover(QPointF(5, 5));
    ASSERT_EQ(m->snappedReading(), QStringLiteral("30 × 20 px"));
    const QImage out = renderWidget(v);
    const QSizeF text = RulerOverlayView::readingSize(*m->snappedReading());
    // The plate reaches 5 pt right of the text box, which starts at x = 8.
    const int plateRight = int(8 + text.width() + 5) - 1;
    const int middle = int(8 + text.height() / 2);
    EXPECT_TRUE(near(out.pixel(plateRight, middle), over(darkOf(Theme::background72), QColor(20, 22, 30)), 4));
    EXPECT_TRUE(near(out.pixel(plateRight + 3, middle), QColor(20, 22, 30), 0));
    EXPECT_TRUE(near(out.pixel(plateRight - 8, 2), QColor(20, 22, 30), 0)); // nothing above y = 5.5 (the cross-hair runs at 5)
}

} // namespace
