#include "FakeToolbarSession.h"
#include "editor/toolbar/PropertyBar.h"
#include "editor/toolbar/PropertyChips.h"

#include <QTest>
#include <gtest/gtest.h>

namespace {

QString describe(QWidget *w)
{
    if (auto *chip = qobject_cast<ValueStepperChip *>(w))
        return QStringLiteral("chip ") + chip->label();
    if (auto *seg = qobject_cast<PropertySeg *>(w))
        return QStringLiteral("seg ") + seg->labels().join(QLatin1Char('/'));
    if (auto *toggle = qobject_cast<PropertyToggleChip *>(w))
        return QStringLiteral("toggle ") + toggle->title();
    if (qobject_cast<ColorSwatchRow *>(w))
        return QStringLiteral("swatches");
    return QStringLiteral("?");
}

QStringList controlsOf(AnnotationTool tool)
{
    FakeToolbarSession session;
    PropertyBar bar(tool, &session);
    QStringList list;
    for (QWidget *w : bar.controls())
        list << describe(w);
    return list;
}

} // namespace

TEST(PropertyBar, ControlsPerTool)
{
    const QString arrows = QStringLiteral("seg 直线/曲线/虚线");
    const QString shapes = QStringLiteral("seg 描边/填充/虚线");
    EXPECT_EQ(controlsOf(AnnotationTool::arrow),
              (QStringList{"swatches", "chip 粗细", arrows, "seg 实心/线性", "chip 箭头"}));
    EXPECT_EQ(controlsOf(AnnotationTool::line), (QStringList{"swatches", "chip 粗细", arrows}));
    for (AnnotationTool t : {AnnotationTool::rect, AnnotationTool::ellipse})
        EXPECT_EQ(controlsOf(t), (QStringList{"swatches", "chip 粗细", shapes, "chip 圆角", "chip 透明度"}));
    for (AnnotationTool t : {AnnotationTool::pen, AnnotationTool::highlighter})
        EXPECT_EQ(controlsOf(t), (QStringList{"swatches", "chip 粗细"}));
    EXPECT_EQ(controlsOf(AnnotationTool::text),
              (QStringList{"swatches", "chip 字号", "seg 常规/中等", "toggle 背景块"}));
    EXPECT_EQ(controlsOf(AnnotationTool::mosaic), (QStringList{"seg 像素块/高斯模糊", "chip 笔刷"}));
    EXPECT_EQ(controlsOf(AnnotationTool::badge), (QStringList{"swatches", "chip 字号", "chip 直径"}));
}

TEST(PropertyBar, SwatchesEditTheColourOnly)
{
    FakeToolbarSession session;
    session.m_style.thickness = 5;
    PropertyBar bar(AnnotationTool::rect, &session);
    bar.show();
    auto *row = bar.findChild<ColorSwatchRow *>();
    ASSERT_TRUE(row);
    QTest::mouseClick(row, Qt::LeftButton, {}, row->swatchRect(2).center());
    EXPECT_EQ(session.m_style.colorIndex, 2);
    EXPECT_EQ(session.m_style.thickness, 5);
}

TEST(PropertyBar, ChipsShowAndEditTheirFields)
{
    FakeToolbarSession session;
    session.m_style.shapeOpacity = 0.29;
    PropertyBar bar(AnnotationTool::ellipse, &session);
    QHash<QString, ValueStepperChip *> chips;
    for (auto *chip : bar.findChildren<ValueStepperChip *>())
        chips.insert(chip->label(), chip);
    EXPECT_EQ(chips.value(QStringLiteral("透明度"))->displayedValue(), QStringLiteral("29%"));
    EXPECT_EQ(chips.value(QStringLiteral("透明度"))->effectiveRange(), std::make_pair(0.1, 1.0));
    EXPECT_EQ(chips.value(QStringLiteral("圆角"))->effectiveRange(), std::make_pair(0.0, 40.0));
    chips.value(QStringLiteral("圆角"))->setValue(12);
    EXPECT_EQ(session.m_style.cornerRadius, 12);
    EXPECT_EQ(session.m_style.shapeOpacity, 0.29);
}

TEST(PropertyBar, PinToggles)
{
    FakeToolbarSession session;
    PropertyBar bar(AnnotationTool::pen, &session);
    auto *pin = bar.findChild<PinToggle *>();
    ASSERT_TRUE(pin);
    EXPECT_EQ(pin->symbol(), QStringLiteral("pin"));
    pin->toggle();
    EXPECT_TRUE(session.m_pinned);
    EXPECT_EQ(pin->symbol(), QStringLiteral("pin.fill"));
    pin->toggle();
    EXPECT_FALSE(session.m_pinned);
    EXPECT_EQ(pin->symbol(), QStringLiteral("pin"));
}
