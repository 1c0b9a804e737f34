#include <QFontMetrics>
#include <QImage>
#include <gtest/gtest.h>

#include "LogCapture.h"
#include "core/SymbolIcon.h"

namespace {
int inkPixels(const QPixmap &pm, QColor *seen = nullptr)
{
    const QImage img = pm.toImage().convertToFormat(QImage::Format_ARGB32);
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qAlpha(img.pixel(x, y)) > 200) {
                ++n;
                if (seen)
                    *seen = QColor::fromRgba(img.pixel(x, y));
            }
    return n;
}
} // namespace

TEST(SymbolIcon, EveryTableEntryIsAGlyphOfTheFont)
{
    ASSERT_TRUE(SymbolIcon::fontAvailable());
    QFont font(SymbolIcon::fontFamily());
    font.setStyleStrategy(QFont::NoFontMerging);
    const QFontMetrics fm(font);
    for (const QString &name : SymbolIcon::knownSymbols())
        EXPECT_TRUE(fm.inFontUcs4(SymbolIcon::codepoint(name))) << name.toStdString();
}

TEST(SymbolIcon, CoversTheSymbolsTheAppNames)
{
    for (const char *name : {"xmark.circle", "exclamationmark.triangle.fill", "checkmark.circle", "square.and.arrow.down",
                             "record.circle", "record.circle.fill", "camera.viewfinder", "crop", "rectangle.split.2x1",
                             "drop", "text.viewfinder", "scroll", "timer", "eyedropper", "ruler", "character.bubble",
                             "pin", "clock.arrow.circlepath", "hand.raised", "text.cursor", "arrow.up.right",
                             "line.diagonal", "rectangle", "circle", "scribble", "highlighter", "textformat",
                             "checkerboard.rectangle", "1.circle", "arrow.uturn.backward", "rotate.right", "doc.on.doc",
                             "checkmark", "gearshape", "keyboard", "sparkles", "star.square.on.square", "info.circle",
                             "paintpalette", "checkmark.shield", "drop.fill", "play.fill", "pause.fill", "stop.fill"})
        EXPECT_TRUE(SymbolIcon::isKnown(QString::fromLatin1(name))) << name;
}

TEST(SymbolIcon, DrawsTintedAtAnySize)
{
    QColor seen;
    const QPixmap small = SymbolIcon::pixmap(QStringLiteral("xmark.circle"), 16, QColor(224, 90, 90), 1.0);
    EXPECT_EQ(small.size(), QSize(16, 16));
    EXPECT_GT(inkPixels(small, &seen), 10);
    EXPECT_EQ(seen.rgb(), QColor(224, 90, 90).rgb());
    const QPixmap large = SymbolIcon::pixmap(QStringLiteral("xmark.circle"), 48, Qt::white, 2.0);
    EXPECT_EQ(large.size(), QSize(96, 96));
    EXPECT_GT(inkPixels(large), inkPixels(small) * 4);
    EXPECT_FALSE(SymbolIcon::icon(QStringLiteral("pin"), Qt::black).isNull());
}

TEST(SymbolIcon, UnknownNamesDrawANeutralGlyphAndAreLoggedOnce)
{
    LogCapture log;
    const QPixmap a = SymbolIcon::pixmap(QStringLiteral("no.such.symbol"), 24, Qt::black);
    SymbolIcon::pixmap(QStringLiteral("no.such.symbol"), 32, Qt::black);
    EXPECT_GT(inkPixels(a), 10);
    EXPECT_EQ(log.count(QStringLiteral("no.such.symbol")), 1);
    EXPECT_FALSE(SymbolIcon::isKnown(QStringLiteral("no.such.symbol")));
}
