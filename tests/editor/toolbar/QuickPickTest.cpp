// The template and watermark quick picks on a session of plain fields.
#include "FakeToolbarSession.h"
#include "decor/TextVariables.h"
#include "decor/WatermarkColorSwatches.h"
#include "editor/toolbar/PropertyChips.h"
#include "editor/toolbar/TemplateQuickPick.h"
#include "editor/toolbar/WatermarkQuickPick.h"
#include "ui/ThemeButton.h"
#include "ui/ThemeTextField.h"

#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace {

TemplateModel templ(const char *name, bool chrome, TemplateBackground background = TemplateBackground::solid("#6366F1"))
{
    TemplateModel t;
    t.name = QString::fromUtf8(name);
    t.showsChrome = chrome;
    t.background = std::move(background);
    return t;
}

WatermarkModel watermark(const char *name, const char *text, WatermarkPosition position = WatermarkPosition::tiled)
{
    WatermarkModel w;
    w.name = QString::fromUtf8(name);
    w.text = QString::fromUtf8(text);
    w.position = position;
    return w;
}

void click(QWidget *w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); }

} // namespace

TEST(TemplateQuickPick, GroupsByChrome)
{
    FakeToolbarSession s;
    s.m_templates = {templ("技术分享", true), templ("公司资料", true)};
    {
        TemplateQuickPick pick(&s);
        EXPECT_FALSE(pick.hasBackgroundGroup());
        EXPECT_TRUE(pick.swatches().isEmpty());
        ASSERT_EQ(pick.rows().size(), 2);
        EXPECT_EQ(pick.rows().at(0)->accessibleName(), QStringLiteral("技术分享"));
    }
    s.m_templates = {templ("靛紫渐变", false), templ("坏颜色", false, TemplateBackground::solid("nope"))};
    {
        TemplateQuickPick pick(&s);
        EXPECT_TRUE(pick.hasBackgroundGroup());
        EXPECT_EQ(pick.swatches().size(), 2); // an unparsable colour still gets its swatch
        EXPECT_TRUE(pick.rows().isEmpty());
        EXPECT_EQ(pick.swatches().at(1)->toolTip(), QStringLiteral("坏颜色"));
    }
    s.m_templates.clear();
    {
        TemplateQuickPick pick(&s);
        pick.adjustSize();
        EXPECT_EQ(pick.cardRect().width(), 250);
        EXPECT_EQ(pick.cardRect().height(), 16); // the padding alone
        EXPECT_TRUE(pick.swatches().isEmpty() && pick.rows().isEmpty());
    }
    // A template whose chrome flips moves to the other group.
    s.m_templates = {templ("a", true)};
    TemplateQuickPick pick(&s);
    ASSERT_EQ(pick.rows().size(), 1);
    s.m_templates = {templ("a", false)};
    emit s.changed();
    EXPECT_TRUE(pick.rows().isEmpty());
    EXPECT_EQ(pick.swatches().size(), 1);
}

TEST(TemplateQuickPick, ChoosingClosesThePickerFirst)
{
    FakeToolbarSession s;
    s.m_templates = {templ("靛紫渐变", false), templ("技术分享", true)};
    s.m_template = true;
    TemplateQuickPick pick(&s);
    pick.show();
    click(pick.swatches().first());
    ASSERT_EQ(s.appliedTemplates.size(), 1);
    EXPECT_EQ(s.appliedTemplates.first().name, QStringLiteral("靛紫渐变"));
    EXPECT_EQ(s.pickerVisibleAtApply, QList<bool>{false});
    EXPECT_FALSE(s.m_template);

    s.m_template = true;
    click(pick.rows().first());
    EXPECT_EQ(s.appliedTemplates.last().name, QStringLiteral("技术分享"));

    // Without a callback the picker still closes.
    s.m_hasApplyCallbacks = false;
    s.m_template = true;
    pick.applyTemplate(s.m_templates.first());
    EXPECT_FALSE(s.m_template);
    EXPECT_EQ(s.appliedTemplates.size(), 2);
}

TEST(TemplateQuickPick, HoveredRowTakesTheAccent)
{
    FakeToolbarSession s;
    s.m_templates = {templ("技术分享", true)};
    TemplateQuickPick pick(&s);
    TemplateQuickPickRow *row = pick.rows().first();
    const QColor normal = row->nameColor();
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(row, &enter);
    EXPECT_TRUE(row->isHovered());
    EXPECT_NE(row->nameColor(), normal);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(row, &leave);
    EXPECT_EQ(row->nameColor(), normal);
}

TEST(WatermarkQuickPick, PrefilledFromTheDefaultEachOpening)
{
    FakeToolbarSession s;
    WatermarkModel fallback = watermark("默认", "© {{用户名}}", WatermarkPosition::bottomRight);
    fallback.opacity = 0.5;
    fallback.colorHex = QStringLiteral("#FF3B30");
    s.m_defaultWatermark = fallback;
    {
        WatermarkQuickPick pick(&s);
        EXPECT_EQ(pick.textField()->text(), QStringLiteral("© {{用户名}}")); // variables unresolved
        EXPECT_EQ(pick.positionChip()->displayedValue(), QStringLiteral("右下"));
        EXPECT_EQ(pick.opacityChip()->displayedValue(), QStringLiteral("50%"));
        EXPECT_EQ(pick.customColor(), QStringLiteral("#FF3B30"));
        EXPECT_EQ(pick.swatches()->selectedIndex(), 3);
        EXPECT_EQ(pick.applyButtonOpacity(), 1.0);
        // Edited values die with the picker.
        pick.textField()->setText(QStringLiteral("edited"));
        pick.positionChip()->activate();
        pick.swatches()->choose(0);
    }
    WatermarkQuickPick reopened(&s);
    EXPECT_EQ(reopened.customText(), QStringLiteral("© {{用户名}}"));
    EXPECT_EQ(reopened.customPosition(), WatermarkPosition::bottomRight);
    EXPECT_EQ(reopened.customColor(), QStringLiteral("#FF3B30"));

    s.m_defaultWatermark.reset();
    WatermarkQuickPick blank(&s);
    EXPECT_TRUE(blank.customText().isEmpty());
    EXPECT_EQ(blank.positionChip()->displayedValue(), QStringLiteral("平铺"));
    EXPECT_EQ(blank.opacityChip()->displayedValue(), QStringLiteral("30%"));
    EXPECT_EQ(blank.customColor(), QStringLiteral("#000000"));
    EXPECT_EQ(blank.applyButtonOpacity(), 0.45);
    EXPECT_FALSE(blank.isPrefilled());
}

TEST(WatermarkQuickPick, TemporaryWatermarkTrimsSpacesAndTabsOnly)
{
    const struct
    {
        const char *typed;
        const char *applied; // nullptr: nothing applied, button dimmed
    } rows[] = {
        {"", nullptr},
        {"   ", nullptr},
        {" \t ", nullptr},
        {"  word  ", "word"},
        {"\tmine\t", "mine"},
        {"\n", "\n"},                 // a line break is text, for the button and the apply alike
        {" {{用户名}} ", "{{用户名}}"}, // variables stay for the renderer
    };
    for (const auto &row : rows) {
        FakeToolbarSession s;
        s.m_watermark = true;
        WatermarkQuickPick pick(&s);
        pick.textField()->setText(QString::fromUtf8(row.typed));
        EXPECT_EQ(pick.applyButtonOpacity(), row.applied ? 1.0 : 0.45) << row.typed;
        pick.show();
        click(pick.applyButton());
        if (!row.applied) {
            EXPECT_TRUE(s.appliedWatermarks.isEmpty()) << row.typed;
            EXPECT_TRUE(s.m_watermark) << row.typed; // stays open
            continue;
        }
        ASSERT_EQ(s.appliedWatermarks.size(), 1) << row.typed;
        const WatermarkModel &w = s.appliedWatermarks.first();
        EXPECT_EQ(w.text, QString::fromUtf8(row.applied));
        EXPECT_EQ(w.name, QStringLiteral("临时水印"));
        EXPECT_EQ(w.kind, WatermarkKind::plain);
        EXPECT_EQ(w.fontSize, 14);
        EXPECT_EQ(w.icon, QStringLiteral("drop"));
        EXPECT_EQ(w.position, WatermarkPosition::tiled);
        EXPECT_DOUBLE_EQ(w.opacity, 0.3);
        EXPECT_EQ(w.colorHex, QStringLiteral("#000000"));
        EXPECT_EQ(s.pickerVisibleAtApply, QList<bool>{false});
    }
}

TEST(WatermarkQuickPick, ChipsSwatchesAndFreshIds)
{
    FakeToolbarSession s;
    WatermarkQuickPick pick(&s);
    // Six clicks from 平铺 go round once.
    QStringList seen;
    for (int i = 0; i < 6; ++i) {
        pick.positionChip()->activate();
        seen << pick.positionChip()->displayedValue();
    }
    EXPECT_EQ(seen, (QStringList{"左上", "右上", "左下", "右下", "居中", "平铺"}));
    EXPECT_EQ(pick.opacityChip()->identity(), QStringLiteral("watermark.opacity"));
    EXPECT_EQ(pick.opacityChip()->label(), QStringLiteral("透明度"));
    EXPECT_TRUE(pick.opacityChip()->isSlidable());
    EXPECT_EQ(pick.opacityChip()->effectiveRange(), std::make_pair(0.05, 1.0));
    pick.opacityChip()->activate();
    EXPECT_EQ(s.m_expanded, QStringLiteral("watermark.opacity"));
    pick.opacityChip()->setValue(0.456);
    EXPECT_EQ(pick.opacityChip()->displayedValue(), QStringLiteral("45%")); // truncated

    pick.swatches()->choose(5);
    pick.positionChip()->activate(); // 左上
    pick.setCustomText(QStringLiteral("x"));
    pick.applyTemporaryWatermark();
    pick.applyTemporaryWatermark();
    ASSERT_EQ(s.appliedWatermarks.size(), 2);
    EXPECT_NE(s.appliedWatermarks[0].id, s.appliedWatermarks[1].id);
    EXPECT_EQ(s.appliedWatermarks[0].colorHex, QStringLiteral("#0A84FF"));
    EXPECT_EQ(s.appliedWatermarks[0].position, WatermarkPosition::topLeft);
    EXPECT_DOUBLE_EQ(s.appliedWatermarks[0].opacity, 0.456);
}

TEST(WatermarkQuickPick, RowsResolveTheirPreviewAndCloseOnClick)
{
    const TextVariableSources previous =
        setTextVariableSources({{}, [] { return QStringLiteral("Ada"); }, {}});
    FakeToolbarSession s;
    s.m_watermarks = {watermark("默认水印", "© {{用户名}}\nsecond line", WatermarkPosition::bottomRight),
                      watermark("公司资料", "CONFIDENTIAL")};
    s.m_watermark = true;
    s.m_hasApplyCallbacks = false;
    WatermarkQuickPick pick(&s);
    ASSERT_EQ(pick.rows().size(), 2);
    EXPECT_EQ(pick.rows().at(0)->previewText(), QStringLiteral("© Ada second line"));
    pick.show();
    click(pick.rows().at(1));
    EXPECT_FALSE(s.m_watermark); // closed although nothing applies it
    EXPECT_TRUE(s.appliedWatermarks.isEmpty());

    s.m_hasApplyCallbacks = true;
    pick.pickWatermark(s.m_watermarks.at(0));
    ASSERT_EQ(s.appliedWatermarks.size(), 1);
    EXPECT_EQ(s.appliedWatermarks.first(), s.m_watermarks.at(0));

    s.m_watermarks.clear();
    emit s.changed();
    EXPECT_TRUE(pick.rows().isEmpty());
    setTextVariableSources(previous);
}
