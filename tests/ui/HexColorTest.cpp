#include "ui/HexColor.h"

#include <gtest/gtest.h>

namespace {

struct HexCase {
    const char16_t *text;
    int rgb; // -1: refused
};

class HexColorTable : public ::testing::TestWithParam<HexCase> {};

TEST_P(HexColorTable, ParsesOrRefuses)
{
    const HexCase c = GetParam();
    const QString text = QString::fromUtf16(c.text);
    const auto color = colorFromHex(text);
    if (c.rgb < 0) {
        EXPECT_FALSE(color.has_value()) << "accepted " << text.toStdString();
        return;
    }
    ASSERT_TRUE(color.has_value()) << "refused " << text.toStdString();
    EXPECT_EQ(color->rgb() & 0xFFFFFF, QRgb(c.rgb)) << text.toStdString();
    EXPECT_EQ(color->alpha(), 255);
    EXPECT_EQ(color->spec(), QColor::Rgb);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, HexColorTable,
    ::testing::Values(
        // accepted
        HexCase{u"#6C5FC7", 0x6C5FC7}, HexCase{u"6C5FC7", 0x6C5FC7}, HexCase{u"  \t#6c5fc7\t  ", 0x6C5FC7},
        HexCase{u"\u00A0#6C5FC7\u3000", 0x6C5FC7}, // other space separators are trimmed too
        HexCase{u"+0ABCD", 0x00ABCD}, HexCase{u"#+0ABCD", 0x00ABCD}, HexCase{u"-00000", 0x000000},
        HexCase{u"#FFFFFF", 0xFFFFFF}, HexCase{u"000000", 0x000000},
        // refused
        HexCase{u"##6C5FC7", -1}, HexCase{u"#6C5FC", -1}, HexCase{u"#6C5FC70", -1}, HexCase{u"#6C5FCG", -1},
        HexCase{u"0x6C5F", -1}, HexCase{u"", -1}, HexCase{u"#", -1}, HexCase{u"   ", -1},
        HexCase{u"-00001", -1}, HexCase{u"+-0000", -1}, HexCase{u"++0000", -1}, HexCase{u"\n#6C5FC7", -1},
        HexCase{u"#6C5FC7\n", -1}, HexCase{u"# 6C5FC7", -1}, HexCase{u"6C 5FC7", -1},
        HexCase{u"\uFF16C5FC7", -1},      // a full-width digit is not a hex digit
        HexCase{u"6C5FC7\u0301", -1}));   // six characters to the eye, but the mark is no digit

} // namespace
