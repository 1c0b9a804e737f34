#include "UiTestUtil.h"

#include "ui/FocusRing.h"
#include "ui/Theme.h"
#include "ui/ThemeButton.h"
#include "ui/ThemeSegmented.h"
#include "ui/ThemeSlider.h"
#include "ui/ThemeTextField.h"

#include <QApplication>
#include <QEnterEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace uitest;

namespace {

const QColor kBackdrop(0x80, 0x80, 0x80);

void hover(QWidget *w, bool inside)
{
    if (inside) {
        QEnterEvent e(QPointF(1, 1), QPointF(1, 1), w->mapToGlobal(QPointF(1, 1)));
        QApplication::sendEvent(w, &e);
    } else {
        QEvent e(QEvent::Leave);
        QApplication::sendEvent(w, &e);
    }
}

void mouse(QWidget *w, QEvent::Type type, QPointF pos, Qt::MouseButtons buttons)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, pos, w->mapToGlobal(pos), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// ---------------------------------------------------------------- slider

struct SliderFixture : ::testing::Test {
    QWidget window;
    ThemeSlider *slider = new ThemeSlider(0, 0, 100, &window);
    QSignalSpy spy{slider, &ThemeSlider::valueChanged};
    SliderFixture()
    {
        setForcedAppearance(&window, Appearance::light);
        slider->setGeometry(0, 0, 214, 14);
    }
    void press(double x) { mouse(slider, QEvent::MouseButtonPress, QPointF(x, 7), Qt::LeftButton); }
    void drag(double x) { mouse(slider, QEvent::MouseMove, QPointF(x, 7), Qt::LeftButton); }
};

TEST_F(SliderFixture, PointerMapsToValueAcrossTheTrack)
{
    struct Case {
        double x;
        double value;
    };
    for (const Case &c : {Case{107, 50}, Case{7, 0}, Case{3, 0}, Case{-40, 0}, Case{207, 100}, Case{213, 100},
                          Case{57, 25}}) {
        press(c.x);
        EXPECT_DOUBLE_EQ(slider->value(), c.value) << "x=" << c.x;
    }
    EXPECT_EQ(spy.count(), 7);
}

TEST_F(SliderFixture, DragKeepsSettingAndClampsOutsideTheSlider)
{
    press(107);
    drag(157);
    EXPECT_DOUBLE_EQ(slider->value(), 75);
    drag(-300);
    EXPECT_DOUBLE_EQ(slider->value(), 0);
    drag(900);
    EXPECT_DOUBLE_EQ(slider->value(), 100);
    // Moving without the button held is no drag.
    mouse(slider, QEvent::MouseMove, QPointF(107, 7), Qt::NoButton);
    EXPECT_DOUBLE_EQ(slider->value(), 100);
}

TEST_F(SliderFixture, ValueIsNotRoundedAndRangeIsHonoured)
{
    slider->setRange(2, 48);
    press(7 + 200.0 / 3);
    EXPECT_NEAR(slider->value(), 2 + 46.0 / 3, 1e-9);
}

TEST_F(SliderFixture, TrackNoWiderThanTheKnobIgnoresThePointer)
{
    for (int width : {14, 10}) {
        slider->setValue(30);
        slider->setGeometry(0, 0, width, 14);
        press(2);
        drag(12);
        EXPECT_DOUBLE_EQ(slider->value(), 30) << width;
    }
    EXPECT_EQ(spy.count(), 0);
    EXPECT_FALSE(ThemeSlider::fractionAt(7, 14).has_value());
    EXPECT_TRUE(ThemeSlider::fractionAt(7, 15).has_value());
}

TEST_F(SliderFixture, EqualBoundsShowTheKnobAtTheStartAndIgnoreInput)
{
    slider->setRange(5, 5);
    slider->setValue(5);
    EXPECT_DOUBLE_EQ(slider->knobOffset(), 0);
    press(150);
    drag(30);
    EXPECT_DOUBLE_EQ(slider->value(), 5);
    EXPECT_EQ(spy.count(), 0);
    const QImage img = render(slider);
    EXPECT_COLOR_NEAR(px(img, 7, 7), Theme::accent.resolve(Appearance::light));
    EXPECT_COLOR_NEAR(px(img, 150, 7), Theme::track.resolve(Appearance::light));
}

TEST_F(SliderFixture, DrawsKnobAndFillAtTheValue)
{
    const QColor accent = Theme::accent.resolve(Appearance::light);
    const QColor track = Theme::track.resolve(Appearance::light);
    slider->setValue(100);
    EXPECT_DOUBLE_EQ(slider->knobOffset(), 200);
    slider->setValue(50);
    EXPECT_DOUBLE_EQ(slider->knobOffset(), 100);
    const QImage img = render(slider);
    EXPECT_COLOR_NEAR(px(img, 107, 1), accent); // knob reaches near the top
    EXPECT_COLOR_NEAR(px(img, 50, 7), accent);  // filled part of the track
    EXPECT_COLOR_NEAR(px(img, 180, 7), track);  // rest of the track
    EXPECT_EQ(px(img, 180, 2).alpha(), 0);      // the track is only 4 high
}

// ---------------------------------------------------------------- button

struct ButtonFixture : ::testing::Test {
    QWidget window;
    ButtonFixture()
    {
        setForcedAppearance(&window, Appearance::light);
        window.resize(200, 80);
    }
    ThemeButton *make(ThemeButton::Kind kind)
    {
        auto *b = new ThemeButton(QStringLiteral("完成"), {}, kind, 13, &window);
        b->move(20, 20);
        b->resize(b->sizeHint());
        return b;
    }
};

TEST_F(ButtonFixture, SizeFollowsLabelAndInsets)
{
    ThemeButton *b = make(ThemeButton::Kind::secondary);
    ThemeButton wider(QStringLiteral("完成并保存"), {}, ThemeButton::Kind::secondary, 13);
    EXPECT_GT(wider.sizeHint().width(), b->sizeHint().width());
    EXPECT_EQ(wider.sizeHint().height(), b->sizeHint().height());
    ThemeButton bigger(QStringLiteral("完成"), {}, ThemeButton::Kind::secondary, 20);
    EXPECT_GT(bigger.sizeHint().height(), b->sizeHint().height());
    // 5.6 above and below the text line.
    const int textH = QFontMetrics(Theme::font(13, Theme::weightMedium)).height();
    EXPECT_NEAR(b->sizeHint().height(), textH + 11.2, 1.0);
}

TEST_F(ButtonFixture, KindsDrawTheirBorderAndHoverFill)
{
    const QColor accent = Theme::accent.resolve(Appearance::light);
    ThemeButton *primary = make(ThemeButton::Kind::primary);
    const int midY = primary->height() / 2;
    QImage img = renderOver(primary, kBackdrop);
    EXPECT_COLOR_NEAR(px(img, 0, midY), accent);
    EXPECT_COLOR_NEAR(px(img, 3, midY), kBackdrop); // no fill at rest

    hover(primary, true);
    EXPECT_TRUE(primary->isHovered());
    img = renderOver(primary, kBackdrop);
    EXPECT_COLOR_NEAR(px(img, 3, midY), blend(Theme::accent.withOpacity(0.12).resolve(Appearance::light), kBackdrop));
    hover(primary, false);
    img = renderOver(primary, kBackdrop);
    EXPECT_COLOR_NEAR(px(img, 3, midY), kBackdrop);

    ThemeButton *ghost = make(ThemeButton::Kind::ghost);
    img = renderOver(ghost, kBackdrop);
    EXPECT_COLOR_NEAR(px(img, 0, midY), kBackdrop); // no border
    hover(ghost, true);
    img = renderOver(ghost, kBackdrop);
    EXPECT_COLOR_NEAR(px(img, 0, midY), blend(Theme::accent.withOpacity(0.12).resolve(Appearance::light), kBackdrop));

    ThemeButton *destructive = make(ThemeButton::Kind::destructive);
    img = renderOver(destructive, kBackdrop);
    EXPECT_COLOR_NEAR(px(img, 0, midY), blend(Theme::danger.withOpacity(0.55).resolve(Appearance::light), kBackdrop));
}

TEST_F(ButtonFixture, PressedFillIsStrongerAndClickRunsTheAction)
{
    ThemeButton *b = make(ThemeButton::Kind::primary);
    QSignalSpy clicked(b, &QAbstractButton::clicked);
    const QPoint c = b->rect().center();
    QTest::mousePress(b, Qt::LeftButton, {}, c);
    const QImage img = renderOver(b, kBackdrop);
    EXPECT_COLOR_NEAR(px(img, 3, c.y()), blend(Theme::accent.withOpacity(0.20).resolve(Appearance::light), kBackdrop));
    QTest::mouseRelease(b, Qt::LeftButton, {}, c);
    EXPECT_EQ(clicked.count(), 1);
    // Released outside: no click.
    QTest::mousePress(b, Qt::LeftButton, {}, c);
    QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(-20, -20));
    EXPECT_EQ(clicked.count(), 1);
}

TEST_F(ButtonFixture, KeyboardFocusShowsTheRingOutsideTheButton)
{
    ThemeButton *b = make(ThemeButton::Kind::secondary);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    const QColor accent = Theme::accent.resolve(Appearance::light);
    const int midY = b->geometry().center().y();
    const int left = b->geometry().left();
    b->clearFocus(); // activation hands the first control the focus

    QImage img = renderOver(&window, kBackdrop);
    EXPECT_COLOR_NEAR(px(img, left - 3, midY), kBackdrop);

    b->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(b->hasFocus());
    img = renderOver(&window, kBackdrop);
    EXPECT_COLOR_NEAR(px(img, left - 3, midY), accent); // band 2..4 outside
    EXPECT_COLOR_NEAR(px(img, left - 4, midY), accent);
    EXPECT_COLOR_NEAR(px(img, left - 1, midY), kBackdrop); // gap next to the button
    EXPECT_COLOR_NEAR(px(img, left - 6, midY), kBackdrop);
    // The ring takes no clicks away from the button.
    QSignalSpy clicked(b, &QAbstractButton::clicked);
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, b->geometry().center());
    EXPECT_EQ(clicked.count(), 1);

    b->clearFocus();
    img = renderOver(&window, kBackdrop);
    EXPECT_COLOR_NEAR(px(img, left - 3, midY), kBackdrop);
}

// ---------------------------------------------------------------- text field

TEST(ThemeTextField, OneLineFieldIs36HighAndBorderShowsHoverAndFocus)
{
    QWidget window;
    setForcedAppearance(&window, Appearance::dark);
    auto *field = new ThemeTextField(QStringLiteral("搜索"), {}, QStringLiteral("magnifyingglass"), &window);
    EXPECT_EQ(field->sizeHint().height(), 36);
    field->setGeometry(10, 10, 220, field->sizeHint().height());
    window.resize(240, 60);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    field->lineEdit()->clearFocus(); // activation hands the field the focus
    auto borderAt = [&] {
        const QImage img = renderOver(field, kBackdrop);
        return px(img, 0, field->height() / 2);
    };
    // The border lies over the field's surface.
    const QColor surface = Theme::surface.resolve(Appearance::dark);
    EXPECT_COLOR_NEAR(borderAt(), blend(Theme::text16.resolve(Appearance::dark), surface));
    hover(field, true);
    EXPECT_COLOR_NEAR(borderAt(), blend(Theme::text.withOpacity(0.45).resolve(Appearance::dark), surface));
    field->lineEdit()->setFocus();
    ASSERT_TRUE(field->isFocused());
    EXPECT_COLOR_NEAR(borderAt(), Theme::accent.resolve(Appearance::dark));
    hover(field, false);
    EXPECT_COLOR_NEAR(borderAt(), Theme::accent.resolve(Appearance::dark));

    // Fill is the surface; typed text goes out through textChanged.
    const QImage img = renderOver(field, kBackdrop);
    EXPECT_COLOR_NEAR(px(img, field->width() - 4, field->height() / 2), Theme::surface.resolve(Appearance::dark));
    QSignalSpy changed(field, &ThemeTextField::textChanged);
    QTest::keyClicks(field->lineEdit(), QStringLiteral("ab"));
    EXPECT_EQ(field->text(), QStringLiteral("ab"));
    EXPECT_EQ(changed.count(), 2);
    // The editor draws with the dark palette's text colour.
    EXPECT_EQ(field->lineEdit()->palette().color(QPalette::Text), Theme::text.resolve(Appearance::dark));
    setForcedAppearance(&window, Appearance::light);
    EXPECT_EQ(field->lineEdit()->palette().color(QPalette::Text), Theme::text.resolve(Appearance::light));
}

// ---------------------------------------------------------------- segmented

struct SegmentedFixture : ::testing::Test {
    QWidget window;
    SegmentedFixture() { setForcedAppearance(&window, Appearance::light); }
    ThemeSegmented *make(const QList<ThemeSegmented::Option> &options, const QVariant &selection)
    {
        auto *s = new ThemeSegmented(options, selection, 12, false, &window);
        s->resize(s->sizeHint());
        return s;
    }
    static bool hasAccent(const QImage &img)
    {
        const QColor accent = Theme::accent.resolve(Appearance::light);
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (near(img.pixelColor(x, y), accent, 40))
                    return true;
        return false;
    }
};

TEST_F(SegmentedFixture, OneOptionIsRoundedAllRoundWithoutDivider)
{
    ThemeSegmented *s = make({{1, QStringLiteral("描边")}}, 1);
    const QImage img = renderOver(s, kBackdrop);
    const QColor accent = Theme::accent.resolve(Appearance::light);
    const int w = s->width(), h = s->height();
    for (QPoint corner : {QPoint(0, 0), QPoint(w - 1, 0), QPoint(0, h - 1), QPoint(w - 1, h - 1)})
        EXPECT_COLOR_NEAR(px(img, corner.x(), corner.y()), kBackdrop);
    // The selected cell's accent border, under the outline's hairline.
    const QColor edge = blend(Theme::text16.resolve(Appearance::light), accent);
    EXPECT_COLOR_NEAR(px(img, 0, h / 2), edge);
    EXPECT_COLOR_NEAR(px(img, w - 1, h / 2), edge);
    EXPECT_EQ(s->cellRect(0).width(), w);
}

TEST_F(SegmentedFixture, ManyOptionsDivideAndSelectByClick)
{
    ThemeSegmented *s = make({{QStringLiteral("a"), QStringLiteral("直线")},
                              {QStringLiteral("b"), QStringLiteral("曲线")},
                              {QStringLiteral("c"), QStringLiteral("虚线")}},
                             QStringLiteral("a"));
    ASSERT_EQ(s->selectedIndex(), 0);
    QSignalSpy changed(s, &ThemeSegmented::selectionChanged);
    const QRectF second = s->cellRect(1);
    const QRectF third = s->cellRect(2);
    EXPECT_NEAR(third.left() - second.right(), 1, 1e-9); // one divider between cells
    QImage img = renderOver(s, kBackdrop);
    const QColor divider = blend(Theme::text16.resolve(Appearance::light), kBackdrop);
    EXPECT_COLOR_NEAR(px(img, int(third.left()) - 1, s->height() / 2), divider);
    // Only the first cell's outer corners are rounded.
    EXPECT_COLOR_NEAR(px(img, 0, 0), kBackdrop);
    EXPECT_FALSE(near(px(img, int(second.left()), 0), kBackdrop));

    QTest::mouseClick(s, Qt::LeftButton, {}, third.center().toPoint());
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toString(), QStringLiteral("c"));
    EXPECT_EQ(s->selectedIndex(), 2);
    // Clicking the selected cell again writes nothing new.
    QTest::mouseClick(s, Qt::LeftButton, {}, third.center().toPoint());
    EXPECT_EQ(changed.count(), 1);
    img = renderOver(s, kBackdrop);
    EXPECT_COLOR_NEAR(px(img, s->width() - 1, s->height() / 2),
                      blend(Theme::text16.resolve(Appearance::light), Theme::accent.resolve(Appearance::light)));
}

TEST_F(SegmentedFixture, SelectionMatchingNothingShowsNoAccent)
{
    ThemeSegmented *s = make({{1, QStringLiteral("小")}, {2, QStringLiteral("大")}}, 7);
    EXPECT_EQ(s->selectedIndex(), -1);
    EXPECT_FALSE(hasAccent(renderOver(s, kBackdrop)));
    s->setSelection(2);
    EXPECT_TRUE(hasAccent(renderOver(s, kBackdrop)));
}

TEST_F(SegmentedFixture, HoverFillsOnlyUnselectedCells)
{
    ThemeSegmented *s = make({{1, QStringLiteral("小")}, {2, QStringLiteral("大")}}, 1);
    const QRectF first = s->cellRect(0);
    const QRectF second = s->cellRect(1);
    const QPoint probeFirst(int(first.center().x()), 3);
    const QPoint probeSecond(int(second.center().x()), 3);
    const QImage rest = renderOver(s, kBackdrop);
    mouse(s, QEvent::MouseMove, first.center(), Qt::NoButton);
    EXPECT_EQ(s->hoveredIndex(), 0);
    EXPECT_EQ(renderOver(s, kBackdrop).pixelColor(probeFirst), rest.pixelColor(probeFirst));
    mouse(s, QEvent::MouseMove, second.center(), Qt::NoButton);
    EXPECT_COLOR_NEAR(renderOver(s, kBackdrop).pixelColor(probeSecond),
                      blend(Theme::text.withOpacity(0.06).resolve(Appearance::light), kBackdrop));
}

} // namespace

namespace {

enum class Shape { stroke, fill, dashed };

TEST(ThemeSegmentedValues, EnumValuesCompareThroughQVariant)
{
    QWidget window;
    auto *s = new ThemeSegmented({{QVariant::fromValue(Shape::stroke), QStringLiteral("描边")},
                                  {QVariant::fromValue(Shape::fill), QStringLiteral("填充")},
                                  {QVariant::fromValue(Shape::dashed), QStringLiteral("虚线")}},
                                 QVariant::fromValue(Shape::fill), 12, true, &window);
    s->resize(s->sizeHint());
    EXPECT_EQ(s->selectedIndex(), 1);
    QSignalSpy changed(s, &ThemeSegmented::selectionChanged);
    QTest::mouseClick(s, Qt::LeftButton, {}, s->cellRect(2).center().toPoint());
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).value<Shape>(), Shape::dashed);
    // Compact cells are smaller than regular ones with the same labels.
    ThemeSegmented regular(s->options(), {}, 12, false);
    EXPECT_LT(s->sizeHint().width(), regular.sizeHint().width());
    EXPECT_LT(s->sizeHint().height(), regular.sizeHint().height());
}

} // namespace
