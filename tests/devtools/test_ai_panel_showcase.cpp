// The AI panel showcase and the panel-state renders of the snapshot renderer.
#include "devtools/AIPanelShowcase.h"
#include "ocr/AIResultView.h"

#include <QLabel>

#include <gtest/gtest.h>

namespace {

QStringList texts(const QWidget &w)
{
    QStringList out;
    for (const QLabel *l : w.findChildren<QLabel *>())
        out << l->text();
    return out;
}

TEST(AIPanelShowcase, ShowsOnlyTheChosenLanguagesTexts)
{
    const AIPanelShowcase zh(false), en(true);
    const QStringList zhTexts = texts(zh), enTexts = texts(en);
    for (const char *s : {"OCR 识别", "识别原文", "已自动复制到剪贴板", "serendipity", "有道词典", "意外发现珍宝的运气", "例句",
                          "遇见她纯属机缘巧合。"}) {
        EXPECT_TRUE(zhTexts.contains(QString::fromUtf8(s))) << s;
        EXPECT_FALSE(enTexts.contains(QString::fromUtf8(s))) << s;
    }
    for (const char *s : {"Text Recognition", "RECOGNIZED TEXT", "缘分", "YOUDAO DICTIONARY", "Pinyin: yuán fèn"}) {
        EXPECT_TRUE(enTexts.contains(QString::fromUtf8(s))) << s;
        EXPECT_FALSE(zhTexts.contains(QString::fromUtf8(s))) << s;
    }
}

TEST(AIPanelShowcase, RendersCardAndPageAtTheirWidths)
{
    const QImage image = renderAIPanelShowcase(false);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.width(), 462); // 440 + 2 × 11.2, in whole pixels
    EXPECT_GT(image.height(), 200);
    // The page colour at the corner, the surface inside the card.
    EXPECT_EQ(QColor(image.pixel(2, 2)), QColor(0x16, 0x18, 0x26));
    EXPECT_EQ(QColor(image.pixel(image.width() / 2, 14)), QColor(0x23, 0x25, 0x32));
}

TEST(AIPanelShowcase, EveryPanelStateRendersDistinctly)
{
    const auto states = renderAIResultPanelStates();
    ASSERT_EQ(states.size(), 6);
    QList<QImage> seen;
    for (const auto &[name, image] : states) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_TRUE(name.startsWith(QStringLiteral("ai-panel-")));
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.width(), AIResultView::cardWidth);
        EXPECT_FALSE(seen.contains(image));
        seen << image;
    }
    // The translated state has the result group below: the tallest.
    EXPECT_GT(states.last().second.height(), states.at(1).second.height());
}

} // namespace
