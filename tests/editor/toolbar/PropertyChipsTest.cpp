#include "FakeToolbarSession.h"
#include "editor/toolbar/ChipFormat.h"
#include "editor/toolbar/PropertyBar.h"
#include "editor/toolbar/PropertyChips.h"
#include "editor/toolbar/SliderPopover.h"
#include "ui/PercentText.h"

#include <QHBoxLayout>
#include <QTest>
#include <gtest/gtest.h>

namespace {

ValueStepperChip *stepper(QList<double> presets, double &value, QWidget *parent = nullptr)
{
    ValueStepperChip::Config c;
    c.label = QStringLiteral("步进");
    c.presets = std::move(presets);
    c.value = [&value] { return value; };
    c.setValue = [&value](double v) { value = v; };
    c.display = &ChipFormat::integer;
    return new ValueStepperChip(c, parent);
}

} // namespace

TEST(ChipFormat, IntegersTruncateAndPercentagesRound)
{
    EXPECT_EQ(ChipFormat::integer(3.9), QStringLiteral("3"));
    EXPECT_EQ(ChipFormat::integer(7.6), QStringLiteral("7"));
    EXPECT_EQ(ChipFormat::integer(-0.5), QStringLiteral("0"));
    EXPECT_EQ(percentText(0.29), QStringLiteral("29%"));
    EXPECT_EQ(percentText(1.0), QStringLiteral("100%"));
    EXPECT_EQ(percentText(0.1), QStringLiteral("10%"));
    EXPECT_EQ(percentText(0.456), QStringLiteral("46%"));
}

TEST(ValueStepperChip, StepsThroughPresets)
{
    struct Case {
        double value, next;
    };
    for (const Case c : {Case{5, 0}, Case{2.0004, 3}, Case{2.5, 0}, Case{0, 1}}) {
        double value = c.value;
        std::unique_ptr<ValueStepperChip> chip(stepper({0, 1, 2, 3, 4, 5}, value));
        QTest::mouseClick(chip.get(), Qt::LeftButton);
        EXPECT_EQ(value, c.next) << "from " << c.value;
    }
}

TEST(ValueStepperChip, SlidableWithoutModelDoesNothing)
{
    double value = 3;
    ValueStepperChip::Config c;
    c.label = QStringLiteral("粗细");
    c.value = [&] { return value; };
    c.setValue = [&](double v) { value = v; };
    c.slidable = true;
    c.range = std::make_pair(1.0, 12.0);
    ValueStepperChip chip(c);
    chip.activate();
    EXPECT_EQ(value, 3);
    EXPECT_FALSE(chip.isExpanded());
}

TEST(ValueStepperChip, RangeAndReservedWidth)
{
    double value = 10;
    ValueStepperChip::Config c;
    c.label = QStringLiteral("字号");
    c.value = [&] { return value; };
    c.display = &ChipFormat::integer;
    c.slidable = true;
    c.range = std::make_pair(10.0, 72.0);
    ValueStepperChip chip(c);
    const int width = chip.sizeHint().width();
    value = 72;
    EXPECT_EQ(chip.sizeHint().width(), width) << "the width of 72 is reserved from the start";

    double v2 = 0.3;
    std::unique_ptr<ValueStepperChip> noRange(stepper({0.15, 0.3, 0.5}, v2));
    EXPECT_EQ(noRange->effectiveRange(), std::make_pair(0.15, 0.5));
    std::unique_ptr<ValueStepperChip> empty(stepper({}, v2));
    EXPECT_EQ(empty->effectiveRange(), std::make_pair(0.0, 1.0));
}

TEST(ValueStepperChip, PopoverIsKeyedByIdentityNotCaption)
{
    // The property bar's 透明度 and another bar's 透明度 share a caption but
    // not a popover: opening one must not expand (and edit through) the other.
    FakeToolbarSession session;
    session.m_tool = AnnotationTool::rect;
    QWidget root;
    root.resize(800, 600);
    auto *layout = new QHBoxLayout(&root);
    auto *bar = new PropertyBar(AnnotationTool::rect, &session, &root);
    layout->addWidget(bar);
    double watermarkOpacity = 0.5;
    ValueStepperChip::Config c;
    c.label = QStringLiteral("透明度");
    c.key = QStringLiteral("watermark.opacity");
    c.value = [&] { return watermarkOpacity; };
    c.setValue = [&](double v) { watermarkOpacity = v; };
    c.display = &percentText;
    c.slidable = true;
    c.range = std::make_pair(0.1, 1.0);
    c.model = &session;
    auto *other = new ValueStepperChip(c, &root);
    layout->addWidget(other);
    root.show();

    ValueStepperChip *barChip = nullptr;
    for (auto *chip : bar->findChildren<ValueStepperChip *>())
        if (chip->label() == QStringLiteral("透明度"))
            barChip = chip;
    ASSERT_TRUE(barChip);
    other->activate();
    EXPECT_TRUE(other->isExpanded());
    EXPECT_FALSE(barChip->isExpanded());

    SliderPopoverHost host(&root);
    host.refresh();
    EXPECT_EQ(host.expandedChip(), other);
    ASSERT_TRUE(host.panel()->isVisible());
    // Dragging the slider edits the watermark's opacity, never the shapes'.
    const QRectF track = host.panel()->trackRect();
    QTest::mousePress(host.panel(), Qt::LeftButton, {}, QPoint(int(track.right()) - 1, int(track.center().y())));
    EXPECT_DOUBLE_EQ(watermarkOpacity, 1.0);
    EXPECT_DOUBLE_EQ(session.m_style.shapeOpacity, 1.0);
    QTest::mousePress(host.panel(), Qt::LeftButton, {}, QPoint(int(track.left()) + 1, int(track.center().y())));
    EXPECT_DOUBLE_EQ(watermarkOpacity, 0.1);
    EXPECT_DOUBLE_EQ(session.m_style.shapeOpacity, 1.0);

    barChip->activate();
    EXPECT_TRUE(barChip->isExpanded());
    EXPECT_FALSE(other->isExpanded());
    host.refresh();
    EXPECT_EQ(host.panel()->chip(), barChip);
    barChip->activate();
    EXPECT_FALSE(session.m_expanded);
    host.refresh();
    EXPECT_FALSE(host.panel()->isVisible());
}

TEST(SliderPopover, Placement)
{
    const QSizeF overlay(1000, 600);
    // Room below: 20 under the chip's bottom edge, on its centre.
    EXPECT_EQ(sliderPopoverCenter(QRectF(400, 100, 60, 20), overlay), QPointF(430, 140));
    // Less than 40 below: 20 above the top edge.
    EXPECT_EQ(sliderPopoverCenter(QRectF(400, 570, 60, 20), overlay), QPointF(430, 550));
    // Near the left edge: at least 110 in.
    EXPECT_EQ(sliderPopoverCenter(QRectF(0, 100, 60, 20), overlay).x(), 110);
    EXPECT_EQ(sliderPopoverCenter(QRectF(960, 100, 40, 20), overlay).x(), 890);
}

TEST(SliderPopover, DraggingTheSliderWritesThroughTheChip)
{
    FakeToolbarSession session;
    QWidget root;
    root.resize(900, 400);
    auto *bar = new PropertyBar(AnnotationTool::arrow, &session, &root);
    bar->move(100, 100);
    bar->adjustSize();
    root.show();
    ValueStepperChip *thickness = nullptr;
    for (auto *chip : bar->findChildren<ValueStepperChip *>())
        if (chip->label() == QStringLiteral("粗细"))
            thickness = chip;
    ASSERT_TRUE(thickness);
    QTest::mouseClick(thickness, Qt::LeftButton);
    EXPECT_EQ(session.m_expanded, PropertyBar::chipKey(QStringLiteral("thickness")));
    SliderPopoverHost host(&root);
    host.refresh();
    ASSERT_TRUE(host.panel()->isVisible());
    const QRect chipRect(thickness->mapTo(&root, QPoint(0, 0)), thickness->size());
    EXPECT_NEAR(host.panel()->geometry().center().y(), chipRect.bottom() + 20, 1.5);

    // Find the pointer position that gives 7.6 and drag there.
    SliderPopoverPanel *panel = host.panel();
    const QRectF track = panel->trackRect();
    const double f = (7.6 - 1) / 11;
    const double x = track.left() + 7 + f * (track.width() - 14);
    QTest::mousePress(panel, Qt::LeftButton, {}, QPoint(int(track.left()) + 1, int(track.center().y())));
    QMouseEvent move(QEvent::MouseMove, QPointF(x, track.center().y()), panel->mapToGlobal(QPointF(x, track.center().y())),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(panel, &move);
    EXPECT_NEAR(session.m_style.thickness, 7.6, 1e-9);
    EXPECT_EQ(thickness->displayedValue(), QStringLiteral("7"));
}

TEST(PropertySeg, SelectionAndClicks)
{
    ArrowVariant value = ArrowVariant::curved;
    PropertySeg *seg = PropertySeg::make<ArrowVariant>(
        {{ArrowVariant::straight, QStringLiteral("直线")}, {ArrowVariant::curved, QStringLiteral("曲线")},
         {ArrowVariant::dashed, QStringLiteral("虚线")}},
        [&] { return value; }, [&](ArrowVariant v) { value = v; });
    std::unique_ptr<PropertySeg> owner(seg);
    seg->resize(seg->sizeHint());
    EXPECT_EQ(seg->selectedIndex(), 1);
    QTest::mouseClick(seg, Qt::LeftButton, {}, seg->optionRect(2).center());
    EXPECT_EQ(value, ArrowVariant::dashed);

    bool medium = true;
    std::unique_ptr<PropertySeg> none(PropertySeg::make<int>({{1, "a"}, {2, "b"}}, [] { return 7; }, [](int) {}));
    EXPECT_EQ(none->selectedIndex(), -1) << "a value matching no option selects none";
    PropertyToggleChip toggle(QStringLiteral("背景块"), [&] { return medium; }, [&](bool v) { medium = v; });
    toggle.resize(toggle.sizeHint());
    QTest::mouseClick(&toggle, Qt::LeftButton);
    EXPECT_FALSE(medium);
}
