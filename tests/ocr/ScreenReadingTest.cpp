// Reading real screens: the layout splits regions side by side and keeps a
// terminal's lines whole; the reading keeps Simplified Chinese simplified,
// English in its case, and takes another script only where a line shows it.
#include "ocr/GlyphShape.h"
#include "ocr/ScreenReader.h"
#include "ocr/TextLayout.h"
#include "support/ScreenTextImages.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

namespace {

QImage grayOf(const QImage &image)
{
    return image.convertToFormat(QImage::Format_Grayscale8);
}

QStringList textsOf(const ocr::TextRecognition &r)
{
    QStringList out;
    for (const ocr::RecognizedLine &l : r.lines)
        out << l.text;
    return out;
}

ocr::TextRecognition readAll(const QImage &image)
{
    static ocr::ScreenReader reader;
    return reader.read(image, [] { return false; }, 2);
}

TEST(TextLayout, SidebarAndContentAreSeparateLinesSidebarFirst)
{
    const screentext::Sample s = screentext::sidebar(14);
    const QList<QRect> lines = ocr::TextLayout::lines(grayOf(s.image));
    ASSERT_EQ(lines.size(), s.lines.size());
    const int divider = 14 * 12;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(i);
        // The first five are the sidebar's, left of the divider; no line
        // crosses it.
        if (i < 5)
            EXPECT_LT(lines[i].right(), divider);
        else
            EXPECT_GT(lines[i].left(), divider);
    }
    for (qsizetype i = 1; i < 5; ++i)
        EXPECT_GT(lines[i].top(), lines[i - 1].bottom());
}

TEST(TextLayout, TerminalLinesStayWholeAndInOrder)
{
    struct Case {
        int px;
        bool dark;
    };
    for (const Case c : {Case{14, true}, Case{16, false}}) {
        SCOPED_TRACE(c.px);
        const screentext::Sample s = screentext::terminal(c.px, c.dark);
        QImage gray = grayOf(s.image);
        if (c.dark)
            gray.invertPixels();
        const QList<QRect> lines = ocr::TextLayout::lines(gray);
        // "Filesystem      Size  Used" is one line despite its wide gaps.
        ASSERT_EQ(lines.size(), s.lines.size());
        for (qsizetype i = 1; i < lines.size(); ++i)
            EXPECT_GT(lines[i].top(), lines[i - 1].top());
    }
}

TEST(TextLayout, RulesAndPanelEdgesAreNotText)
{
    QImage page(300, 120, QImage::Format_Grayscale8);
    page.fill(255);
    QPainter p(&page);
    p.fillRect(0, 0, 120, 120, QColor(235, 235, 235)); // a panel a shade darker
    p.setPen(QColor(60, 60, 60));
    p.drawLine(0, 60, 299, 60);  // a divider across
    p.drawLine(200, 0, 200, 119); // and one down
    p.end();
    EXPECT_TRUE(ocr::TextLayout::lines(page).isEmpty());
}

TEST(ScreenReader, PunctuationTakesTheWidthOfItsText)
{
    const QList<std::pair<QString, QString>> cases{
        {QStringLiteral("测试开始: 共 12 个用例"), QStringLiteral("测试开始：共 12 个用例")},
        {QStringLiteral("保存位置: ~/Pictures"), QStringLiteral("保存位置：~/Pictures")},
        {QStringLiteral("100% tests passed，0 failed"), QStringLiteral("100% tests passed, 0 failed")},
        {QStringLiteral("09:12 a,b"), QStringLiteral("09:12 a,b")},
        {QStringLiteral("通过，耗时"), QStringLiteral("通过，耗时")},
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(ocr::ScreenReader::fitPunctuation(in), out) << in.toStdString();
}

TEST(ScreenReader, TraditionalOnlyFormsAreTold)
{
    EXPECT_TRUE(ocr::ScreenReader::hasTraditionalOnlyForms(QStringLiteral("測試")));
    EXPECT_TRUE(ocr::ScreenReader::hasTraditionalOnlyForms(QStringLiteral("電腦 abc")));
    EXPECT_FALSE(ocr::ScreenReader::hasTraditionalOnlyForms(QStringLiteral("测试 个 耗时")));
    EXPECT_FALSE(ocr::ScreenReader::hasTraditionalOnlyForms(QStringLiteral("lazy dog 123")));
}

// An unsure Latin reading goes to the other languages only when its letters
// are as wide as the glyphs of those scripts: a terminal path stays with the
// first reading, Chinese or Korean that English took for letters does not.
TEST(ScreenReader, OnlyLettersAsWideAsHanGoToOtherScripts)
{
    struct Case {
        const char *family;
        QString drawn, read;
        bool latin;
    };
    const std::vector<Case> cases{
        {"Noto Sans Mono CJK SC", QStringLiteral(" M src/ocr/TextRecognizer.cpp"),
         QStringLiteral("M src/ocr/TextRecognizer .cpp"), true},
        {"Noto Sans CJK SC", QStringLiteral("Launch at login"), QStringLiteral("Launch at login"), true},
        {"Noto Sans Mono CJK SC", QStringLiteral("截图已保存"), QStringLiteral("SACRE"), false},
        {"Noto Sans CJK KR", QStringLiteral("화면 캡처 도구입니다"), QStringLiteral("FH WAY SOIL ICH"), false},
        {"Noto Sans CJK JP", QStringLiteral("スクリーンショットを撮る"), QStringLiteral("RIYV-VV Ay beRS"), false},
        // A reading with Han in it is no Latin text, however narrow.
        {"Noto Sans Mono CJK SC", QStringLiteral("src/app 测试"), QStringLiteral("src/app 测试"), false},
    };
    for (const int px : {14, 16}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(c.drawn.toStdString() + " at " + std::to_string(px));
            QFont font(QString::fromLatin1(c.family));
            font.setPixelSize(px);
            QImage img(QFontMetrics(font).horizontalAdvance(c.drawn) + 2 * px, 3 * px, QImage::Format_RGB32);
            img.fill(Qt::white);
            QPainter p(&img);
            p.setPen(Qt::black);
            screentext::drawLines(p, font, QPoint(px, px / 2), 0, {c.drawn});
            p.end();
            const QList<QRect> boxes = ocr::TextLayout::lines(grayOf(img));
            ASSERT_EQ(boxes.size(), 1);
            EXPECT_EQ(ocr::ScreenReader::readAsLatin(c.read, boxes.front().size()), c.latin);
        }
    }
}

// Each image read exactly, line for line: the faults of reading five models
// as one (测试 → 測試, 个 → 全, "lazy" → "Lazy", a sidebar label merged
// with the content beside it) all show here, and the English model's own
// "L" for a monospace "l" at 16 px ("the Lazy dog", "ls -L").
TEST(ScreenReader, ScreenImagesAreReadExactly)
{
    // The lines that carried the faults: plain lowercase English among
    // paths, and Simplified Chinese in a monospace font.
    QStringList lines;
    for (int i : {9, 10, 12, 27})
        lines << screentext::terminalText().at(i);
    const screentext::Sample terminal{
        QStringLiteral("terminal lines"),
        screentext::monoTextImage(lines, 14, QColor(0x1E, 0x1E, 0x2E), QColor(0xCD, 0xD6, 0xF4)), lines};
    // Words starting with a lowercase l, and real capitals L that stay so.
    QStringList caseLines;
    for (int i : {3, 8, 9, 10})
        caseLines << screentext::terminalText().at(i);
    caseLines << QStringLiteral("Lazy start: Launch at login, then List the Logs");
    const screentext::Sample darkCase{
        QStringLiteral("terminal case dark 16"),
        screentext::monoTextImage(caseLines, 16, QColor(0x1E, 0x1E, 0x2E), QColor(0xCD, 0xD6, 0xF4)), caseLines};
    const screentext::Sample lightCase{
        QStringLiteral("terminal case light 16"),
        screentext::monoTextImage(caseLines, 16, QColor(0xFA, 0xFA, 0xFA), QColor(0x24, 0x29, 0x2E)), caseLines};
    for (const screentext::Sample &s :
         {terminal, darkCase, lightCase, screentext::sidebar(14), screentext::fiveScripts(16)}) {
        SCOPED_TRACE(s.name.toStdString());
        const ocr::TextRecognition r = readAll(s.image);
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        EXPECT_EQ(textsOf(r), s.lines) << textsOf(r).join(QLatin1Char('|')).toStdString();
    }
}

// The foot of a capital L is long in every font a desktop shows, so a real
// capital is never taken for an "l"; the short tail of an "l" is told apart
// wherever the font draws it clearly shorter (not in DejaVu Sans Mono, whose
// "l" ends in a long tail: its reading stays as the engine gave it).
TEST(GlyphShape, OnlyAnLWithoutACapitalsFootIsClearlyNoCapital)
{
    struct Font {
        const char *family;
        bool lowercaseTold;
    };
    const std::vector<Font> fonts{
        {"Noto Sans Mono CJK SC", true}, {"Noto Sans CJK SC", true}, {"Noto Serif CJK SC", true},
        {"DejaVu Sans", true},           {"DejaVu Serif", true},     {"Nimbus Roman", true},
        {"DejaVu Sans Mono", false},     {"Nimbus Mono PS", false},
    };
    for (const Font &f : fonts) {
        for (const int px : {11, 14, 16, 20, 28}) {
            QFont font(QString::fromLatin1(f.family));
            font.setPixelSize(px);
            const QFontMetrics m(font);
            // Each glyph in its own cell, enlarged as a line is before
            // reading; the box is its cell, as the engine gives it.
            for (const QChar c : {QLatin1Char('L'), QLatin1Char('l'), QLatin1Char('o')}) {
                SCOPED_TRACE(std::string(f.family) + " " + std::to_string(px) + " px '" + char(c.unicode()) + "'");
                const int advance = m.horizontalAdvance(c);
                QImage glyph(advance + 2 * px, int(px * 1.4) + px, QImage::Format_Grayscale8);
                glyph.fill(250);
                QPainter p(&glyph);
                p.setFont(font);
                p.setPen(QColor(36, 41, 46));
                p.drawText(px, px / 2 + m.ascent(), QString(c));
                p.end();
                const double factor = std::clamp(double(ocr::ScreenReader::targetLinePixels) / (px * 1.2), 1.0, 3.0);
                const QImage line = glyph.scaled(int(std::lround(glyph.width() * factor)),
                                                 int(std::lround(glyph.height() * factor)), Qt::IgnoreAspectRatio,
                                                 Qt::SmoothTransformation);
                const QRect cell(int(std::lround(px * factor)), 0, int(std::lround(advance * factor)), line.height());
                const bool notCapital = ocr::GlyphShape::isClearlyNotCapitalL(line, cell);
                if (c == QLatin1Char('l')) {
                    if (f.lowercaseTold) {
                        EXPECT_TRUE(notCapital);
                    }
                } else {
                    // A capital; an "o" has no stem to tell anything by.
                    EXPECT_FALSE(notCapital);
                }
                // Light on dark (a dark button in a light window) the ink is
                // the page around the glyph: nothing to tell either.
                QImage inverted = line;
                inverted.invertPixels();
                EXPECT_FALSE(ocr::GlyphShape::isClearlyNotCapitalL(inverted, cell));
            }
        }
    }
}

} // namespace
