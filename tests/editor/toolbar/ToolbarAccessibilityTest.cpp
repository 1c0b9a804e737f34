// The overlay's bars as a screen reader sees them: the strip's buttons by
// name with the tools as toggles, the property bar's swatches, choices,
// chips (with their values) and pin, and the slider popover.
#include "FakeToolbarSession.h"
#include "editor/toolbar/PrimaryToolStrip.h"
#include "editor/toolbar/PropertyBar.h"
#include "editor/toolbar/PropertyChips.h"
#include "editor/toolbar/SliderPopover.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleValueInterface>
#include <gtest/gtest.h>

namespace {

QAccessibleInterface *iface(QObject *o) { return QAccessible::queryAccessibleInterface(o); }
QString nameOf(QObject *o) { return iface(o)->text(QAccessible::Name); }

void press(QAccessibleInterface *i)
{
    ASSERT_NE(i->actionInterface(), nullptr);
    const QStringList names = i->actionInterface()->actionNames();
    ASSERT_FALSE(names.isEmpty());
    i->actionInterface()->doAction(names.first());
}

template <typename T>
T *childWhere(QWidget *root, const std::function<bool(T *)> &pred)
{
    for (T *w : root->findChildren<T *>())
        if (pred(w))
            return w;
    return nullptr;
}

} // namespace

TEST(ToolbarAccessibility, EveryStripButtonHasANameAndToolsAreToggles)
{
    FakeToolbarSession session;
    PrimaryToolStrip strip(&session, {});
    QStringList names;
    for (QWidget *w : strip.elements())
        if (auto *b = qobject_cast<ToolStripButton *>(w)) {
            EXPECT_EQ(iface(b)->role(), QAccessible::Button);
            names << nameOf(b);
        }
    EXPECT_EQ(names.mid(0, 9), (QStringList{"箭头", "线段", "矩形", "圆形", "画笔", "荧光", "文字", "马赛克", "序号"}));
    EXPECT_FALSE(names.contains(QString()));
    EXPECT_TRUE(names.contains(QStringLiteral("完成")));

    QAccessibleInterface *arrow = iface(strip.toolButton(AnnotationTool::arrow));
    EXPECT_TRUE(arrow->state().checkable);
    EXPECT_FALSE(arrow->state().checked);
    EXPECT_EQ(arrow->actionInterface()->actionNames().first(), QAccessibleActionInterface::toggleAction());
    press(arrow);
    ASSERT_TRUE(session.tool());
    EXPECT_EQ(*session.tool(), AnnotationTool::arrow);
    EXPECT_TRUE(arrow->state().checked);
    press(iface(strip.toolButton(AnnotationTool::rect)));
    EXPECT_FALSE(arrow->state().checked);

    // "完成" is drawn active but is a plain button, not a toggle.
    ToolStripButton *done = strip.buttonWithIcon(QStringLiteral("checkmark"));
    EXPECT_FALSE(iface(done)->state().checkable);
    EXPECT_EQ(iface(done)->actionInterface()->actionNames().first(), QAccessibleActionInterface::pressAction());
}

TEST(ToolbarAccessibility, PropertyBarSwatchesChoicesChipsAndPin)
{
    FakeToolbarSession session;
    session.m_style.thickness = 3;
    PropertyBar bar(AnnotationTool::arrow, &session);
    bar.adjustSize();

    auto *swatches = childWhere<ColorSwatchRow>(&bar, [](auto *) { return true; });
    ASSERT_TRUE(swatches);
    QAccessibleInterface *row = iface(swatches);
    ASSERT_EQ(row->childCount(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(row->child(i)->text(QAccessible::Name), QStringLiteral("颜色 %1").arg(i + 1));
        EXPECT_EQ(row->child(i)->role(), QAccessible::RadioButton);
        EXPECT_EQ(row->child(i)->state().checked, session.m_style.colorIndex == i);
    }
    press(row->child(2));
    EXPECT_EQ(session.m_style.colorIndex, 2);
    EXPECT_TRUE(row->child(2)->state().checked);

    auto *variant = childWhere<PropertySeg>(&bar, [](PropertySeg *s) { return s->labels().contains(QStringLiteral("曲线")); });
    ASSERT_TRUE(variant);
    QAccessibleInterface *seg = iface(variant);
    ASSERT_EQ(seg->childCount(), 3);
    EXPECT_EQ(seg->child(1)->text(QAccessible::Name), QStringLiteral("曲线"));
    press(seg->child(1));
    EXPECT_EQ(variant->selectedIndex(), 1);
    EXPECT_TRUE(seg->child(1)->state().checked);
    EXPECT_FALSE(seg->child(0)->state().checked);

    auto *thickness = childWhere<ValueStepperChip>(&bar, [](ValueStepperChip *c) { return c->label() == QStringLiteral("粗细"); });
    ASSERT_TRUE(thickness);
    QAccessibleInterface *chip = iface(thickness);
    EXPECT_EQ(chip->text(QAccessible::Name), QStringLiteral("粗细 3"));
    EXPECT_EQ(chip->text(QAccessible::Value), thickness->displayedValue());
    ASSERT_NE(chip->valueInterface(), nullptr);
    EXPECT_DOUBLE_EQ(chip->valueInterface()->maximumValue().toDouble(), thickness->effectiveRange().second);
    chip->valueInterface()->setCurrentValue(6);
    EXPECT_DOUBLE_EQ(session.m_style.thickness, 6);
    EXPECT_EQ(chip->text(QAccessible::Name), QStringLiteral("粗细 6"));

    auto *pin = childWhere<PinToggle>(&bar, [](auto *) { return true; });
    ASSERT_TRUE(pin);
    EXPECT_EQ(nameOf(pin), QStringLiteral("常驻属性条"));
    EXPECT_TRUE(iface(pin)->state().checkable);
    press(iface(pin));
    EXPECT_TRUE(session.isPinned());
    EXPECT_TRUE(iface(pin)->state().checked);
}

TEST(ToolbarAccessibility, ToggleChipAndSliderPopover)
{
    FakeToolbarSession session;
    QWidget root;
    root.resize(900, 400);
    auto *bar = new PropertyBar(AnnotationTool::text, &session, &root);
    bar->adjustSize();
    auto *background = childWhere<PropertyToggleChip>(bar, [](auto *) { return true; });
    ASSERT_TRUE(background);
    EXPECT_EQ(nameOf(background), QStringLiteral("背景块"));
    const bool before = background->isOn();
    EXPECT_EQ(iface(background)->state().checked, before);
    press(iface(background));
    EXPECT_NE(background->isOn(), before);
    EXPECT_EQ(iface(background)->state().checked, !before);

    auto *shapes = new PropertyBar(AnnotationTool::rect, &session, &root);
    shapes->move(0, 100);
    shapes->adjustSize();
    root.show();
    auto *opacity = childWhere<ValueStepperChip>(shapes, [](ValueStepperChip *c) { return c->label() == QStringLiteral("透明度"); });
    ASSERT_TRUE(opacity);
    press(iface(opacity)); // a slidable chip opens its slider
    SliderPopoverHost host(&root);
    host.refresh();
    ASSERT_TRUE(host.panel()->isVisible());
    QAccessibleInterface *slider = iface(host.panel());
    EXPECT_EQ(slider->role(), QAccessible::Slider);
    EXPECT_EQ(slider->text(QAccessible::Name), opacity->label());
    ASSERT_NE(slider->valueInterface(), nullptr);
    slider->valueInterface()->setCurrentValue(0.5);
    EXPECT_DOUBLE_EQ(opacity->value(), 0.5);
    EXPECT_EQ(slider->text(QAccessible::Value), opacity->displayedValue());
}
