// The template frame, probed pixel by pixel at scale 1 and 2, and the clamps
// that keep numbers from a hand-edited file from breaking a render.
#include "DecorTestSupport.h"
#include "decor/DecorText.h"
#include "decor/LogoImage.h"
#include "decor/TemplateBackgroundPaint.h"
#include "decor/TemplateRenderer.h"
#include "ui/Theme.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QTextLayout>
#include <cmath>
#include <limits>
#include <sys/stat.h>

using namespace decortest;

namespace {

QImage filled(int w, int h, QColor c)
{
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(c);
    return img;
}

TemplateModel plain(double padding = 26)
{
    TemplateModel t;
    t.name = QStringLiteral("plain");
    t.showsChrome = false;
    t.padding = padding;
    t.background = TemplateBackground::solid(QStringLiteral("#FFFFFF"));
    return t;
}

bool near(QColor a, QColor b, int tolerance = 3)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
           && std::abs(a.blue() - b.blue()) <= tolerance && std::abs(a.alpha() - b.alpha()) <= tolerance;
}

::testing::AssertionResult pixelNear(const QImage &img, int x, int y, QColor expected, int tolerance = 3)
{
    const QColor got = img.pixelColor(x, y);
    if (near(got, expected, tolerance))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel (" << x << "," << y << ") is " << got.name(QColor::HexArgb).toStdString()
                                         << ", expected " << expected.name(QColor::HexArgb).toStdString();
}

// Height of one line of `text` as the frame measures it.
double lineHeight(const QString &text, const QFont &font)
{
    QTextLayout layout(text, font);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLeadingIncluded(true);
    layout.endLayout();
    return line.height();
}

QColor blend(QColor over, double alpha, QColor under)
{
    return QColor(qRound(over.red() * alpha + under.red() * (1 - alpha)),
                  qRound(over.green() * alpha + under.green() * (1 - alpha)),
                  qRound(over.blue() * alpha + under.blue() * (1 - alpha)));
}

} // namespace

TEST(TemplateRenderer, PlainFrameSizesAndRoundedCorners)
{
    for (double scale : {1.0, 2.0}) {
        const auto out = renderTemplateImage(filled(400, 300, Qt::red), plain(), scale);
        ASSERT_TRUE(out);
        const int pad = int(26 * scale);
        EXPECT_EQ(out->size(), QSize(400 + 2 * pad, 300 + 2 * pad));
        EXPECT_EQ(out->format(), QImage::Format_ARGB32_Premultiplied);
        EXPECT_TRUE(pixelNear(*out, pad + 200, pad + 150, Qt::red));
        // No border: an 8-point corner cut from the capture shows the background.
        EXPECT_TRUE(pixelNear(*out, pad, pad, Qt::white, 10));
        EXPECT_TRUE(pixelNear(*out, pad + int(8 * scale), pad, Qt::red, 10));
        EXPECT_TRUE(pixelNear(*out, 2, 2, Qt::white));
    }
}

TEST(TemplateRenderer, GradientPresetAtScaleTwo)
{
    const auto out = renderTemplateImage(filled(1000, 600, Qt::white), TemplateModel::beautifyPresets().first(), 2);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->size(), QSize(1192, 792));
    EXPECT_TRUE(pixelNear(*out, 0, 0, QColor(0x63, 0x66, 0xF1)));
    EXPECT_TRUE(pixelNear(*out, 1191, 791, QColor(0x8B, 0x5C, 0xF6)));
    EXPECT_TRUE(pixelNear(*out, 596, 396, Qt::white));
}

TEST(TemplateRenderer, HeaderAndFooterHeightFollowsTheTexts)
{
    FixedVariables fixed;
    TemplateModel t = plain();
    t.showsChrome = true;
    t.title = QStringLiteral("Title");
    t.subtitle = QStringLiteral("Subtitle");
    t.enabledFields = {QStringLiteral("日期")};
    t.background = TemplateBackground::solid(QStringLiteral("#1B1D2C")); // dark: light text
    for (double s : {1.0, 2.0}) {
        const QFont titleFont = decorFont(13 * s, QFont::Medium);
        const QFont small = decorFont(10 * s, QFont::Normal);
        const double th = std::ceil(lineHeight(QStringLiteral("Title"), titleFont));
        const double sh = std::ceil(lineHeight(QStringLiteral("Subtitle"), small));
        const double hh = std::max(26 * s, th + 2.8 * s + sh);
        const double bh = std::max(std::ceil(lineHeight(QStringLiteral("2026-03-04"), small)),
                                   std::ceil(lineHeight(QStringLiteral("© 原创作品"), small)));
        const double pad = 26 * s;
        const auto out = renderTemplateImage(filled(400, 300, Qt::red), t, s);
        ASSERT_TRUE(out);
        EXPECT_EQ(out->width(), qRound(2 * pad + 400));
        EXPECT_EQ(out->height(), int(std::round(pad + hh + 8.4 * s + 300 + 8.4 * s + bh + pad))) << s;
        // The capture sits under the header band.
        const int captureTop = int(std::ceil(pad + hh + 8.4 * s));
        EXPECT_TRUE(pixelNear(*out, int(pad) + 200, captureTop + 150, Qt::red));
        // Light title text in the band, light footer text under the capture.
        auto inkIn = [&](QRect r) {
            int n = 0;
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x)
                    n += qGray(out->pixel(x, y)) > 120;
            return n;
        };
        EXPECT_GT(inkIn(QRect(int(pad + 32 * s), int(pad), int(100 * s), int(hh))), 20);
        EXPECT_GT(inkIn(QRect(int(pad), captureTop + 300 + int(8.4 * s), int(120 * s), int(bh))), 10);
        EXPECT_GT(inkIn(QRect(int(pad) + 400 - int(80 * s), captureTop + 300 + int(8.4 * s), int(80 * s), int(bh))), 10);
    }
}

TEST(TemplateRenderer, UnresolvedFooterNamesAreSkipped)
{
    FixedVariables fixed;
    TemplateModel t = TemplateModel::classicPresets().first();
    auto render = [&](QStringList fields) {
        t.enabledFields = std::move(fields);
        return renderTemplateImage(filled(300, 200, Qt::gray), t, 1).value();
    };
    EXPECT_EQ(render({QStringLiteral("nothing"), QStringLiteral("日期")}), render({QStringLiteral("日期")}));
    EXPECT_EQ(render({QStringLiteral("nothing")}), render({}));
    EXPECT_NE(render({QStringLiteral("日期")}), render({}));
}

TEST(TemplateRenderer, ShadowPutsBlackUnderTransparentPixels)
{
    TemplateModel t = plain();
    const QImage clear = filled(100, 100, Qt::transparent);
    const auto without = renderTemplateImage(clear, t, 1);
    t.shadow = TemplateShadow{24, 0.25, 8};
    const auto with = renderTemplateImage(clear, t, 1);
    ASSERT_TRUE(without && with);
    EXPECT_TRUE(pixelNear(*without, 76, 76, Qt::white));
    EXPECT_TRUE(pixelNear(*with, 76, 76, Qt::black));
    // The shadow darkens the background below the capture, not above it.
    EXPECT_LT(qGray(with->pixel(76, 26 + 100 + 6)), 250);
    EXPECT_TRUE(pixelNear(*with, 76, 2, Qt::white));
}

TEST(TemplateRenderer, OutlineAndColourFallbacks)
{
    TemplateModel t = plain();
    t.border = TemplateBorder{4, 0, QStringLiteral("#FF0000")};
    const QImage blue = filled(100, 100, Qt::blue);
    EXPECT_TRUE(pixelNear(*renderTemplateImage(blue, t, 1), 26, 76, Qt::red));
    EXPECT_TRUE(pixelNear(*renderTemplateImage(blue, t, 2), 52 + 1, 102, Qt::red));
    t.border->colorHex = QStringLiteral("red"); // unparsable: no outline at all
    EXPECT_TRUE(pixelNear(*renderTemplateImage(blue, t, 1), 26, 76, Qt::blue));

    const Appearance a = rendererAppearance();
    t.background = TemplateBackground::solid(QStringLiteral("#FFF"));
    EXPECT_TRUE(pixelNear(*renderTemplateImage(blue, t, 1), 1, 1, Theme::surface.resolve(a)));
    t.background = TemplateBackground::gradient(QStringLiteral("bad"), QStringLiteral("bad"));
    const QImage g = *renderTemplateImage(blue, t, 1);
    EXPECT_TRUE(pixelNear(g, 0, 0, Theme::surface.resolve(a)));
    EXPECT_TRUE(pixelNear(g, g.width() - 1, g.height() - 1, Theme::background.resolve(a)));
}

TEST(TemplateRenderer, LogoPlaceholderAndAspectFill)
{
    QTemporaryDir dir;
    TemplateModel t = TemplateModel::classicPresets().at(1); // solid #232532, no title
    t.title = QStringLiteral("x");
    t.subtitle.reset();
    const QImage capture = filled(200, 100, Qt::gray);
    // Square of the logo at scale 1: x = 26, centred in the band (26 high here).
    const QRect square(26, 26, 26, 26);
    auto logoPixel = [&](double fx) {
        const auto out = renderTemplateImage(capture, t, 1);
        return out->pixelColor(square.left() + int(fx * square.width()), square.center().y());
    };

    // No logo, a missing file, a folder and a FIFO all draw the placeholder (and the FIFO does not block).
    const QString fifo = dir.filePath(QStringLiteral("fifo"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QColor tint = blend(Theme::accent.resolve(rendererAppearance()), 0.2, QColor(0x23, 0x25, 0x32));
    for (const std::optional<QString> &path :
         {std::optional<QString>(), std::optional<QString>(dir.filePath(QStringLiteral("gone.png"))),
          std::optional<QString>(dir.path()), std::optional<QString>(fifo)}) {
        t.logoPath = path;
        EXPECT_TRUE(near(logoPixel(0.12), tint, 4)) << path.value_or(QStringLiteral("none")).toStdString();
    }

    // A 2:1 logo: green outer quarters, red and blue in the middle half. Filling
    // the square without distortion crops the green away.
    QImage logo(200, 100, QImage::Format_RGB32);
    logo.fill(Qt::green);
    {
        QPainter p(&logo);
        p.fillRect(50, 0, 50, 100, Qt::red);
        p.fillRect(100, 0, 50, 100, Qt::blue);
    }
    const QString logoPath = dir.filePath(QStringLiteral("logo.png"));
    ASSERT_TRUE(logo.save(logoPath));
    t.logoPath = logoPath;
    EXPECT_TRUE(near(logoPixel(0.15), Qt::red, 10)) << logoPixel(0.15).name().toStdString();
    EXPECT_TRUE(near(logoPixel(0.85), Qt::blue, 10)) << logoPixel(0.85).name().toStdString();
}

TEST(LogoImage, RefusesWhatIsNoSmallRegularImage)
{
    QTemporaryDir dir;
    const QString big = dir.filePath(QStringLiteral("big.png"));
    QImage source(3000, 1500, QImage::Format_RGB32);
    source.fill(Qt::blue);
    ASSERT_TRUE(source.save(big));
    const auto shrunk = loadLogoImage(big);
    ASSERT_TRUE(shrunk);
    EXPECT_EQ(shrunk->size(), QSize(1024, 512));

    QFile huge(dir.filePath(QStringLiteral("huge.png")));
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    ASSERT_TRUE(huge.resize(maxLogoFileBytes + 1));
    huge.close();
    EXPECT_FALSE(loadLogoImage(huge.fileName()));

    QFile junk(dir.filePath(QStringLiteral("junk.png")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not an image");
    junk.close();
    EXPECT_FALSE(loadLogoImage(junk.fileName()));
    EXPECT_FALSE(loadLogoImage(QStringLiteral("/dev/zero")));
    EXPECT_FALSE(loadLogoImage(QString()));
}

TEST(TemplateRenderer, TinyCaptureWithChrome)
{
    FixedVariables fixed;
    const auto out = renderTemplateImage(filled(10, 10, Qt::red), TemplateModel::classicPresets().first(), 2);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->width(), 2 * 52 + 10);
}

TEST(TemplateRenderer, NumbersFromTheFileAreClamped)
{
    const double huge = std::numeric_limits<double>::max();
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct
    {
        const char *what;
        std::function<void(TemplateModel &)> change;
        double scale;
        std::optional<QSize> size; // none: the render fails
    } rows[] = {
        {"huge padding: 1000", [&](TemplateModel &t) { t.padding = huge; }, 1, QSize(2010, 2010)},
        {"negative padding: 0", [](TemplateModel &t) { t.padding = -50; }, 1, QSize(10, 10)},
        {"huge border width and radius", [&](TemplateModel &t) { t.border = TemplateBorder{huge, huge, "#FF0000"}; }, 1, QSize(62, 62)},
        {"negative radius", [](TemplateModel &t) { t.border = TemplateBorder{1, -40, "#FF0000"}; }, 1, QSize(62, 62)},
        {"huge shadow", [&](TemplateModel &t) { t.shadow = TemplateShadow{huge, huge, huge}; }, 1, QSize(62, 62)},
        {"negative shadow", [&](TemplateModel &t) { t.shadow = TemplateShadow{-huge, -5, -huge}; }, 1, QSize(62, 62)},
        {"scale 0", [](TemplateModel &) {}, 0, std::nullopt},
        {"negative scale", [](TemplateModel &) {}, -2, std::nullopt},
        {"infinite scale", [](TemplateModel &) {}, inf, std::nullopt},
        {"NaN scale", [](TemplateModel &) {}, nan, std::nullopt},
        {"padding 1000 at a scale too large to allocate", [](TemplateModel &t) { t.padding = 1000; }, 1e6, std::nullopt},
    };
    for (const auto &row : rows) {
        TemplateModel t = plain();
        row.change(t);
        const auto out = renderTemplateImage(filled(10, 10, Qt::red), t, row.scale);
        EXPECT_EQ(out.has_value(), row.size.has_value()) << row.what;
        if (out && row.size) {
            EXPECT_EQ(out->size(), *row.size) << row.what;
        }
    }
    EXPECT_FALSE(renderTemplateImage(QImage(), plain(), 1));
}

TEST(TemplateRenderer, ScrollingCapturesTallerThanAnyScreenAreFramedToTheirEnd)
{
    // 40000 rows is what scrolling capture may stitch; the frame and the
    // capture's rounded corners must reach its far end.
    TemplateModel t = plain();
    t.border = TemplateBorder{2, 12, QStringLiteral("#0000FF")};
    const auto out = renderTemplateImage(filled(60, 40000, Qt::red), t, 2);
    ASSERT_TRUE(out);
    ASSERT_EQ(out->size(), QSize(60 + 104, 40000 + 104));
    const int bottom = 52 + 40000;
    EXPECT_TRUE(pixelNear(*out, 52 + 30, bottom - 100, Qt::red));
    EXPECT_TRUE(pixelNear(*out, 52 + 30, bottom - 1, Qt::blue, 40)); // the outline along the bottom edge
    EXPECT_TRUE(pixelNear(*out, 52 + 30, bottom + 20, Qt::white));
    EXPECT_TRUE(pixelNear(*out, 52, bottom - 1, Qt::white, 10)); // the rounded corner
}
