// The watermark colour swatches: selection ignoring case, clicks writing the
// listed spelling, and the tip of each swatch.
#include "decor/WatermarkColorSwatches.h"
#include "decor/WatermarkModel.h"
#include "ui/HoverTip.h"

#include <gtest/gtest.h>

#include <QTest>

TEST(WatermarkColorSwatches, SelectionAndClicks)
{
    QString colour = QStringLiteral("#000000");
    int writes = 0;
    WatermarkColorSwatches row([&] { return colour; }, [&](const QString &hex) { colour = hex; ++writes; });
    ASSERT_EQ(row.swatches().size(), 7);
    EXPECT_EQ(row.selectedIndex(), 0);

    colour = QStringLiteral("#ffffff");
    EXPECT_EQ(row.selectedIndex(), 1);
    colour = QStringLiteral("#123456");
    EXPECT_EQ(row.selectedIndex(), -1);

    row.show();
    QTest::mouseClick(row.swatches().at(3), Qt::LeftButton, {}, row.swatches().at(3)->rect().center());
    EXPECT_EQ(colour, QStringLiteral("#FF3B30"));
    EXPECT_EQ(row.selectedIndex(), 3);
    row.choose(3); // the selected one again: the same value written again
    EXPECT_EQ(writes, 2);
    EXPECT_EQ(colour, QStringLiteral("#FF3B30"));

    // The corner of a swatch's square is outside its circle.
    QTest::mouseClick(row.swatches().at(5), Qt::LeftButton, {}, QPoint(1, 1));
    EXPECT_EQ(colour, QStringLiteral("#FF3B30"));

    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(hoverTip(row.swatches().at(i)), watermarkColorPresets().at(i));
        EXPECT_EQ(row.swatches().at(i)->accessibleName(), watermarkColorPresets().at(i));
    }
}
