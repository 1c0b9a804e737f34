// Each kit control as a screen reader sees it: the name, role, states, value
// and actions of its accessible interface, and its painted parts as children.
#include "ui/ColorPresetRow.h"
#include "ui/FocusRing.h"
#include "ui/KeyCap.h"
#include "ui/LinkRow.h"
#include "ui/ThemeButton.h"
#include "ui/ThemeSegmented.h"
#include "ui/ThemeSlider.h"
#include "ui/ThemeTextField.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleValueInterface>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

QAccessibleInterface *iface(QWidget *w)
{
    QAccessibleInterface *i = QAccessible::queryAccessibleInterface(w);
    EXPECT_NE(i, nullptr);
    return i;
}

QString name(QAccessibleInterface *i) { return i ? i->text(QAccessible::Name) : QStringLiteral("<none>"); }

void act(QAccessibleInterface *i, const QString &action)
{
    ASSERT_NE(i->actionInterface(), nullptr);
    ASSERT_TRUE(i->actionInterface()->actionNames().contains(action)) << action.toStdString();
    i->actionInterface()->doAction(action);
}

} // namespace

TEST(KitAccessibility, ButtonIsNamedByTitleElseTooltipAndPressesThroughItsAction)
{
    QWidget host;
    auto *titled = new ThemeButton(QStringLiteral("保存"), QStringLiteral("square.and.arrow.down"),
                                   ThemeButton::Kind::primary, 13, &host);
    auto *iconOnly = new ThemeButton({}, QStringLiteral("xmark"), ThemeButton::Kind::ghost, 13, &host);
    iconOnly->setToolTip(QStringLiteral("关闭"));
    auto *named = new ThemeButton({}, QStringLiteral("xmark"), ThemeButton::Kind::ghost, 13, &host);
    named->setToolTip(QStringLiteral("关闭窗口"));
    named->setAccessibleName(QStringLiteral("关闭"));

    EXPECT_EQ(name(iface(titled)), QStringLiteral("保存"));
    EXPECT_EQ(name(iface(iconOnly)), QStringLiteral("关闭"));
    EXPECT_EQ(name(iface(named)), QStringLiteral("关闭"));
    EXPECT_EQ(iface(named)->text(QAccessible::Description), QStringLiteral("关闭窗口"));
    EXPECT_EQ(iface(titled)->role(), QAccessible::Button);
    EXPECT_FALSE(iface(titled)->state().checkable);

    QSignalSpy clicked(titled, &QAbstractButton::clicked);
    act(iface(titled), QAccessibleActionInterface::pressAction());
    EXPECT_EQ(clicked.size(), 1);

    titled->setEnabled(false);
    EXPECT_TRUE(iface(titled)->state().disabled);
    iface(titled)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(clicked.size(), 1) << "a disabled button does not press";
}

TEST(KitAccessibility, CheckableButtonIsAToggleWithItsState)
{
    QWidget host;
    auto *toggle = new ThemeButton(QStringLiteral("置顶"), {}, ThemeButton::Kind::secondary, 13, &host);
    toggle->setCheckable(true);
    QAccessibleInterface *i = iface(toggle);
    EXPECT_TRUE(i->state().checkable);
    EXPECT_FALSE(i->state().checked);
    act(i, QAccessibleActionInterface::toggleAction());
    EXPECT_TRUE(toggle->isChecked());
    EXPECT_TRUE(i->state().checked);
}

TEST(KitAccessibility, ReturnAndSpaceActivateTheFocusedButton)
{
    QWidget host;
    auto *button = new ThemeButton(QStringLiteral("确定"), {}, ThemeButton::Kind::primary, 13, &host);
    QSignalSpy clicked(button, &QAbstractButton::clicked);
    QTest::keyClick(button, Qt::Key_Return);
    ASSERT_TRUE(clicked.wait(2000) || clicked.size() == 1);
    QTest::keyClick(button, Qt::Key_Space);
    EXPECT_EQ(clicked.size(), 2);
}

TEST(KitAccessibility, SegmentedOptionsAreRadioButtonsOfOneGroup)
{
    ThemeSegmented seg({{1, QStringLiteral("自动")}, {2, QStringLiteral("浅色")}, {3, QStringLiteral("深色")}}, 2, 13,
                       false);
    seg.setAccessibleName(QStringLiteral("外观"));
    seg.resize(seg.sizeHint());
    QAccessibleInterface *i = iface(&seg);
    EXPECT_EQ(i->role(), QAccessible::Grouping);
    EXPECT_EQ(name(i), QStringLiteral("外观"));
    ASSERT_EQ(i->childCount(), 3);
    const QStringList labels{QStringLiteral("自动"), QStringLiteral("浅色"), QStringLiteral("深色")};
    for (int k = 0; k < 3; ++k) {
        QAccessibleInterface *c = i->child(k);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(name(c), labels[k]);
        EXPECT_EQ(c->role(), QAccessible::RadioButton);
        EXPECT_TRUE(c->state().checkable);
        EXPECT_EQ(c->state().checked, k == 1) << k;
        EXPECT_EQ(c->parent(), i);
        EXPECT_EQ(i->indexOfChild(c), k);
    }
    EXPECT_EQ(i->child(0)->rect().topLeft(), seg.mapToGlobal(seg.cellRect(0).toAlignedRect().topLeft()));

    QSignalSpy changed(&seg, &ThemeSegmented::selectionChanged);
    act(i->child(2), QAccessibleActionInterface::pressAction());
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed.at(0).at(0).toInt(), 3);
    EXPECT_TRUE(i->child(2)->state().checked);
    EXPECT_FALSE(i->child(1)->state().checked);

    seg.setOptions({{1, QStringLiteral("开")}});
    EXPECT_EQ(i->childCount(), 1);
    EXPECT_EQ(name(i->child(0)), QStringLiteral("开"));
    EXPECT_EQ(i->child(1), nullptr);
}

TEST(KitAccessibility, SliderReportsAndTakesItsValueWithinRange)
{
    ThemeSlider slider(4, 1, 20);
    slider.setAccessibleName(QStringLiteral("粗细"));
    QAccessibleInterface *i = iface(&slider);
    EXPECT_EQ(i->role(), QAccessible::Slider);
    EXPECT_EQ(name(i), QStringLiteral("粗细"));
    QAccessibleValueInterface *v = i->valueInterface();
    ASSERT_NE(v, nullptr);
    EXPECT_DOUBLE_EQ(v->currentValue().toDouble(), 4);
    EXPECT_DOUBLE_EQ(v->minimumValue().toDouble(), 1);
    EXPECT_DOUBLE_EQ(v->maximumValue().toDouble(), 20);

    QSignalSpy changed(&slider, &ThemeSlider::valueChanged);
    v->setCurrentValue(12.5);
    EXPECT_DOUBLE_EQ(slider.value(), 12.5);
    v->setCurrentValue(99);
    EXPECT_DOUBLE_EQ(slider.value(), 20) << "an assistive tool cannot push past the range";
    EXPECT_EQ(changed.size(), 2);

    slider.setRange(0, 100);
    EXPECT_DOUBLE_EQ(v->maximumValue().toDouble(), 100);
}

TEST(KitAccessibility, TextFieldEditorCarriesTheFieldsNameElseItsPlaceholder)
{
    QWidget host;
    auto *plain = new ThemeTextField(QStringLiteral("搜索"), {}, QStringLiteral("magnifyingglass"), &host);
    auto *named = new ThemeTextField(QStringLiteral("例如 Quorvel"), {}, {}, &host);
    named->setAccessibleName(QStringLiteral("水印文字"));
    host.show();
    QAccessibleInterface *edit = iface(plain->lineEdit());
    EXPECT_EQ(edit->role(), QAccessible::EditableText);
    EXPECT_EQ(name(edit), QStringLiteral("搜索"));
    EXPECT_EQ(name(iface(named->lineEdit())), QStringLiteral("水印文字"));
    plain->setText(QStringLiteral("abc"));
    EXPECT_EQ(edit->text(QAccessible::Value), QStringLiteral("abc"));
}

TEST(KitAccessibility, ColorPresetsAreNamedRadioButtonsThatChoose)
{
    ColorPresetRow row(QStringLiteral("#ff3b30"), {QStringLiteral("#FF3B30"), QStringLiteral("#34C759")});
    row.resize(row.sizeHint());
    QAccessibleInterface *i = iface(&row);
    ASSERT_EQ(i->childCount(), 2);
    EXPECT_EQ(name(i->child(0)), QStringLiteral("颜色 1 #FF3B30"));
    EXPECT_EQ(name(i->child(1)), QStringLiteral("颜色 2 #34C759"));
    EXPECT_TRUE(i->child(0)->state().checked) << "selection ignores letter case";
    EXPECT_FALSE(i->child(1)->state().checked);
    EXPECT_EQ(i->childAt(i->child(1)->rect().center().x(), i->child(1)->rect().center().y()), i->child(1));

    QSignalSpy chosen(&row, &ColorPresetRow::colorHexChanged);
    act(i->child(1), QAccessibleActionInterface::pressAction());
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(chosen.at(0).at(0).toString(), QStringLiteral("#34C759"));
    EXPECT_TRUE(i->child(1)->state().checked);
}

TEST(KitAccessibility, KeyCapsReadTheirKeys)
{
    KeyCapGroup group({QStringLiteral("Ctrl"), QStringLiteral("Shift"), QStringLiteral("A")});
    EXPECT_EQ(name(iface(&group)), QStringLiteral("Ctrl + Shift + A"));
    EXPECT_EQ(iface(&group)->role(), QAccessible::Grouping);
    group.setKeys({QStringLiteral("Super"), QStringLiteral("1")});
    EXPECT_EQ(name(iface(&group)), QStringLiteral("Super + 1"));
    ASSERT_EQ(group.caps().size(), 2);
    EXPECT_EQ(name(iface(group.caps().at(0))), QStringLiteral("Super"));
    EXPECT_EQ(iface(group.caps().at(0))->role(), QAccessible::StaticText);
}

TEST(KitAccessibility, LinkRowIsALinkNamedByItsTitle)
{
    LinkRow row(QStringLiteral("官网"), QStringLiteral("quorvel.example"));
    QAccessibleInterface *i = iface(&row);
    EXPECT_EQ(i->role(), QAccessible::Link);
    EXPECT_EQ(name(i), QStringLiteral("官网"));
    QSignalSpy clicked(&row, &QAbstractButton::clicked);
    act(i, QAccessibleActionInterface::pressAction());
    EXPECT_EQ(clicked.size(), 1);
}

TEST(KitKeyboard, TabReachableControlsGetTheRingAndKeysChoose)
{
    QWidget host;
    auto *seg = new ThemeSegmented({{1, QStringLiteral("左")}, {2, QStringLiteral("中")}, {3, QStringLiteral("右")}}, 1,
                                   13, false, &host);
    auto *slider = new ThemeSlider(0, 0, 100, &host);
    auto *swatches = new ColorPresetRow(QStringLiteral("#000000"), {QStringLiteral("#000000"), QStringLiteral("#FFFFFF")});
    swatches->setParent(&host); // the ring follows a parent given later
    auto *link = new LinkRow(QStringLiteral("官网"), std::nullopt, &host);
    for (QWidget *w : QList<QWidget *>{seg, slider, swatches, link})
        EXPECT_TRUE(w->focusPolicy() & Qt::TabFocus) << w->metaObject()->className();
    EXPECT_TRUE(QTest::qWaitFor([&] { return host.findChildren<FocusRing *>().size() == 4; }, 2000));

    QSignalSpy segChanged(seg, &ThemeSegmented::selectionChanged);
    QTest::keyClick(seg, Qt::Key_Right);
    QTest::keyClick(seg, Qt::Key_Right);
    QTest::keyClick(seg, Qt::Key_Right);
    EXPECT_EQ(seg->selection().toInt(), 3) << "stops at the last option";
    EXPECT_EQ(segChanged.size(), 2);
    QTest::keyClick(seg, Qt::Key_Left);
    EXPECT_EQ(seg->selection().toInt(), 2);

    QTest::keyClick(slider, Qt::Key_Right);
    EXPECT_DOUBLE_EQ(slider->value(), 5);
    QTest::keyClick(slider, Qt::Key_End);
    EXPECT_DOUBLE_EQ(slider->value(), 100);
    QTest::keyClick(slider, Qt::Key_Right);
    EXPECT_DOUBLE_EQ(slider->value(), 100);
    QTest::keyClick(slider, Qt::Key_Home);
    EXPECT_DOUBLE_EQ(slider->value(), 0);

    QTest::keyClick(swatches, Qt::Key_Right);
    EXPECT_EQ(swatches->colorHex(), QStringLiteral("#FFFFFF"));

    QSignalSpy opened(link, &QAbstractButton::clicked);
    QTest::keyClick(link, Qt::Key_Return);
    EXPECT_TRUE(opened.wait(2000) || opened.size() == 1);
}
