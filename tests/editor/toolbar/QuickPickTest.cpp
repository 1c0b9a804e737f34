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
#include <QTextDocument>
#include <QVBoxLayout>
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

TEST(WatermarkQuickPick, TemporaryWatermarkTrimsHorizontalSpaceOnly)
{
    const struct
    {
        const char *typed;
        const char *applied; // nullptr: nothing applied, button dimmed
    } rows[] = {
        {"", nullptr},
        {"   ", nullptr},
        {" \t ", nullptr},
        {"\u3000\u3000", nullptr}, // full-width spaces are as blank as any
        {"\u00a0\u2003", nullptr},
        {"  word  ", "word"},
        {"\u3000word\u00a0", "word"},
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
    EXPECT_EQ(pick.opacityChip()->displayedValue(), QStringLiteral("46%")); // the app's one percent rule
    pick.opacityChip()->setValue(0.29);
    EXPECT_EQ(pick.opacityChip()->displayedValue(), QStringLiteral("29%")); // 28.999... in doubles
    pick.opacityChip()->setValue(0.456);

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

TEST(QuickPickPanel, ShadowShowsAboveTheCardWithoutMovingIt)
{
    // The strip above and the panel, 7 apart, as the overlay's toolbar column has them.
    QWidget column;
    column.setAutoFillBackground(true);
    QPalette palette = column.palette();
    palette.setColor(QPalette::Window, Qt::white);
    column.setPalette(palette);
    auto *layout = new QVBoxLayout(&column);
    layout->setContentsMargins(10, 4, 10, 14);
    layout->setSpacing(7);
    auto *strip = new QWidget(&column);
    strip->setFixedSize(300, 40);
    layout->addWidget(strip, 0, Qt::AlignHCenter);
    FakeToolbarSession s;
    s.m_templates = {templ("技术分享", true)};
    auto *pick = new TemplateQuickPick(&s, &column);
    layout->insertItem(1, quickPickLayoutItem(pick));
    pick->stackUnder(strip);
    column.resize(column.sizeHint());
    column.show();
    QCoreApplication::processEvents();

    const QRect card = pick->cardRect().translated(pick->pos());
    EXPECT_EQ(card.top(), strip->geometry().bottom() + 1 + 7);
    EXPECT_EQ(card.width(), 250);
    EXPECT_LT(pick->geometry().top(), card.top()) << "room for the shadow above the card";
    EXPECT_GE(column.height(), card.bottom() + QuickPickPanel::shadowRoom().bottom());
    // Drawn: the gap between strip and card is shaded, not page white.
    const QImage shot = column.grab().toImage();
    const double ratio = shot.devicePixelRatio();
    const QPoint inGap(int(card.center().x() * ratio), int((card.top() - 2) * ratio));
    EXPECT_LT(qGray(shot.pixel(inGap)), 255);
}

TEST(QuickPicks, NamesShowAsTypedAndRowSymbolsAreSixteenPoints)
{
    FakeToolbarSession s;
    s.m_templates = {templ("公司<b>资料</b>", false)};
    TemplateQuickPick pick(&s);
    ASSERT_EQ(pick.swatches().size(), 1);
    QWidget *swatch = pick.swatches().first();
    // The tooltip renders the name verbatim; a screen reader reads it as typed.
    QTextDocument shown;
    shown.setHtml(swatch->toolTip());
    EXPECT_EQ(shown.toPlainText(), QStringLiteral("公司<b>资料</b>"));
    EXPECT_EQ(swatch->accessibleDescription(), QStringLiteral("公司<b>资料</b>"));

    WatermarkQuickPickRow row(watermark("原创作品", "©"), {});
    row.resize(234, 40);
    EXPECT_EQ(row.iconRect().size(), QSizeF(16, 16));
    EXPECT_DOUBLE_EQ(row.iconRect().center().x(), 5.6 + 15);
}
