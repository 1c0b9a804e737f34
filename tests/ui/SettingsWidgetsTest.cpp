#include "UiTestUtil.h"

#include "ui/ColorPresetRow.h"
#include "ui/EmptyStateView.h"
#include "ui/InlineTestResult.h"
#include "ui/KeyCap.h"
#include "ui/LinkRow.h"
#include "ui/SettingLabel.h"
#include "ui/StatusTag.h"
#include "ui/SystemStyle.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace uitest;

namespace {

TEST(KeyCap, OneCharacterKeepsTheMinimumAndLongLabelsGrow)
{
    KeyCap letter(QStringLiteral("A"));
    EXPECT_EQ(letter.sizeHint(), QSize(KeyCap::kMinWidth, KeyCap::kMinHeight));
    KeyCap digit(QStringLiteral("1"));
    EXPECT_EQ(digit.sizeHint().width(), KeyCap::kMinWidth);
    KeyCap word(QStringLiteral("Space"));
    const int text = qCeil(QFontMetricsF(KeyCap::capFont()).horizontalAdvance(QStringLiteral("Space")));
    EXPECT_GT(word.sizeHint().width(), KeyCap::kMinWidth);
    EXPECT_NEAR(word.sizeHint().width(), text + 12, 1); // 6 each side
    EXPECT_EQ(word.sizeHint().height(), KeyCap::kMinHeight);
}

TEST(KeyCapGroup, OneCapPerEntryEvenRepeated)
{
    KeyCapGroup group({QStringLiteral("Super"), QStringLiteral("Shift"), QStringLiteral("A"), QStringLiteral("A")});
    group.resize(group.sizeHint());
    group.show();
    const QList<KeyCap *> caps = group.caps();
    ASSERT_EQ(caps.size(), 4);
    EXPECT_EQ(caps[2]->label(), caps[3]->label());
    EXPECT_EQ(caps[1]->geometry().left() - caps[0]->geometry().right() - 1, KeyCapGroup::kSpacing);
    group.setKeys({QStringLiteral("Alt"), QStringLiteral("D")});
    EXPECT_EQ(group.caps().size(), 2);
}

TEST(InlineTestResult, MessageIsCutToTwoLines)
{
    InlineTestResult result(false, QStringLiteral("连接失败\n服务器返回 401\n请检查 API Key"));
    const QStringList lines = result.shownLines(400);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], QStringLiteral("连接失败"));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("服务器返回 401")));
    EXPECT_TRUE(lines[1].endsWith(QChar(0x2026))); // says that more follows
    const double lineH = QFontMetricsF(SystemStyle::font(SystemStyle::TextStyle::callout)).lineSpacing();
    EXPECT_EQ(result.heightForWidth(400), qCeil(2 * lineH));

    // A long single line wraps into two at most, too.
    InlineTestResult wrapped(true, QString(200, QChar(u'长')));
    EXPECT_EQ(wrapped.shownLines(200).size(), 2);
    EXPECT_EQ(wrapped.heightForWidth(200), qCeil(2 * lineH));
    // A short one stays one line.
    InlineTestResult ok(true, QStringLiteral("连接成功"));
    EXPECT_EQ(ok.shownLines(400), QStringList{QStringLiteral("连接成功")});

    // Nothing is drawn below the second line.
    QWidget window;
    setForcedAppearance(&window, Appearance::light);
    auto *shown = new InlineTestResult(false, QStringLiteral("一\n二\n三\n四"), &window);
    shown->resize(300, qCeil(4 * lineH));
    const QImage img = renderOver(shown, Qt::white);
    const int twoLinesBottom = (shown->height() + qCeil(2 * lineH)) / 2;
    for (int y = twoLinesBottom + 1; y < img.height(); ++y)
        for (int x = 30; x < img.width(); ++x)
            ASSERT_EQ(img.pixelColor(x, y), QColor(Qt::white)) << x << "," << y;
}

TEST(ColorPresetRow, SelectsIgnoringCaseAndStoresThePresetText)
{
    QWidget window;
    setForcedAppearance(&window, Appearance::light);
    const QStringList presets{QStringLiteral("#FF3B30"), QStringLiteral("#34c759"), QStringLiteral("粉色")};
    auto *row = new ColorPresetRow(QStringLiteral("#ff3b30"), presets, &window);
    row->resize(row->sizeHint());
    QSignalSpy changed(row, &ColorPresetRow::colorHexChanged);
    EXPECT_TRUE(row->isSelected(0));
    EXPECT_FALSE(row->isSelected(1));

    QImage img = renderOver(row, Qt::white);
    const QRectF first = row->swatchRect(0);
    EXPECT_EQ(first.size(), QSizeF(18, 18));
    EXPECT_COLOR_NEAR(px(img, int(first.center().x()), int(first.center().y())), QColor(0xFF, 0x3B, 0x30));
    // The ring, 3 outside the selected swatch; none around the other.
    EXPECT_COLOR_NEAR(px(img, int(first.center().x()), int(first.top()) - 3), SystemStyle::accent());
    const QRectF second = row->swatchRect(1);
    EXPECT_COLOR_NEAR(px(img, int(second.center().x()), int(second.top()) - 3), QColor(Qt::white));
    // A preset that is no colour is drawn black and can still be chosen.
    const QRectF third = row->swatchRect(2);
    EXPECT_COLOR_NEAR(px(img, int(third.center().x()), int(third.center().y())), QColor(Qt::black));

    QTest::mouseClick(row, Qt::LeftButton, {}, second.center().toPoint());
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toString(), QStringLiteral("#34c759"));
    EXPECT_EQ(row->colorHex(), QStringLiteral("#34c759"));
    QTest::mouseClick(row, Qt::LeftButton, {}, third.center().toPoint());
    EXPECT_EQ(row->colorHex(), QStringLiteral("粉色"));
    // Only the circle takes clicks, not the corners of its square.
    QTest::mouseClick(row, Qt::LeftButton, {}, first.topLeft().toPoint() + QPoint(1, 1));
    EXPECT_EQ(changed.count(), 2);

    // The same colour twice in different case: both show as selected.
    ColorPresetRow twice(QStringLiteral("#AbCdEf"), {QStringLiteral("#abcdef"), QStringLiteral("#ABCDEF")});
    EXPECT_TRUE(twice.isSelected(0));
    EXPECT_TRUE(twice.isSelected(1));
}

TEST(SettingLabelAndEmptyState, NoSubtitleMeansNoEmptySecondLine)
{
    SettingLabel titleOnly(QStringLiteral("开机自启动"));
    SettingLabel both(QStringLiteral("开机自启动"), QStringLiteral("登录后在后台运行"));
    const double titleH = QFontMetricsF(titleOnly.font()).lineSpacing();
    const double captionH = QFontMetricsF(SystemStyle::font(SystemStyle::TextStyle::caption)).lineSpacing();
    EXPECT_EQ(titleOnly.heightForWidth(300), qCeil(titleH));
    EXPECT_EQ(both.heightForWidth(300), qCeil(titleH + SettingLabel::kLineGap + captionH));

    EmptyStateView bare(QStringLiteral("photo"), QStringLiteral("暂无历史记录"));
    EmptyStateView full(QStringLiteral("photo"), QStringLiteral("暂无历史记录"), QStringLiteral("截图后会显示在这里"));
    EXPECT_NEAR(full.heightForWidth(300) - bare.heightForWidth(300), EmptyStateView::kSpacing + captionH, 1);
}

TEST(LinkRow, TheWholeRowTakesTheClick)
{
    QWidget window;
    auto *row = new LinkRow(QStringLiteral("官网"), QStringLiteral("在浏览器中打开"), &window);
    row->resize(400, row->heightForWidth(400));
    window.resize(400, 80);
    QSignalSpy clicked(row, &QAbstractButton::clicked);
    for (QPoint at : {QPoint(5, row->height() / 2), QPoint(250, row->height() / 2), QPoint(395, row->height() / 2)})
        QTest::mouseClick(row, Qt::LeftButton, {}, at);
    EXPECT_EQ(clicked.count(), 3);
}

TEST(StatusTag, ProminentIsWhiteOnAccent)
{
    QWidget window;
    setForcedAppearance(&window, Appearance::light);
    auto *tag = new StatusTag(QStringLiteral("默认"), true, &window);
    tag->resize(tag->sizeHint());
    const QImage img = renderOver(tag, Qt::white);
    EXPECT_COLOR_NEAR(px(img, tag->width() / 2, 1), SystemStyle::accent());
    auto *plain = new StatusTag(QStringLiteral("3"), false, &window);
    plain->resize(plain->sizeHint());
    EXPECT_COLOR_NEAR(px(renderOver(plain, Qt::white), plain->width() / 2, 1),
                      blend(SystemStyle::quaternaryFill(Appearance::light), Qt::white));
}

} // namespace
