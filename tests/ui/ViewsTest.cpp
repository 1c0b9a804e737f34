#include "UiTestUtil.h"

#include "ui/CheckerboardView.h"
#include "ui/ChromeBackground.h"
#include "ui/MicroSectionTitle.h"
#include "ui/Theme.h"
#include "ui/VisualEffectBackground.h"

#include <QPainter>
#include <gtest/gtest.h>

using namespace uitest;

namespace {

TEST(CheckerboardView, EightPixelSquaresFromTheTopLeft)
{
    QWidget window;
    setForcedAppearance(&window, Appearance::dark);
    auto *board = new CheckerboardView(&window);
    board->resize(20, 10); // 3 columns, 2 rows, the last ones cut off
    const QImage img = render(board);
    const QColor light = Theme::checkerLight.resolve(Appearance::dark);
    const QColor dark = Theme::checkerDark.resolve(Appearance::dark);
    EXPECT_EQ(px(img, 0, 0), light);
    EXPECT_EQ(px(img, 7, 7), light);
    EXPECT_EQ(px(img, 8, 0), dark);
    EXPECT_EQ(px(img, 16, 0), light);
    EXPECT_EQ(px(img, 0, 8), dark);
    EXPECT_EQ(px(img, 19, 9), dark); // row 1, column 2

    QImage empty(20, 4, QImage::Format_ARGB32_Premultiplied);
    empty.fill(Qt::transparent);
    QPainter p(&empty);
    CheckerboardView::paint(p, QRect(0, 0, 20, 0), Appearance::light);
    p.end();
    EXPECT_EQ(empty.pixelColor(0, 0).alpha(), 0);
}

TEST(MicroSectionTitle, SpacedCapitalsAndCaselessScriptsUnchanged)
{
    MicroSectionTitle latin(QStringLiteral("result text"));
    EXPECT_EQ(latin.shownText(), QStringLiteral("RESULT TEXT"));
    MicroSectionTitle chinese(QStringLiteral("识别结果"));
    EXPECT_EQ(chinese.shownText(), QStringLiteral("识别结果"));
    // One extra pixel after every letter.
    const QString shown = latin.shownText();
    const double plain = QFontMetricsF(Theme::font(10)).horizontalAdvance(shown);
    EXPECT_NEAR(latin.sizeHint().width(), plain + shown.size(), 2);

    QWidget window;
    setForcedAppearance(&window, Appearance::light);
    auto *title = new MicroSectionTitle(QStringLiteral("abc"), &window);
    title->resize(title->sizeHint());
    const QImage img = renderOver(title, Qt::white);
    // The ink is the secondary text colour: no pixel darker than text at 55 %.
    const QColor secondary = blend(Theme::text55.resolve(Appearance::light), Qt::white);
    int darkest = 255;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            darkest = std::min(darkest, img.pixelColor(x, y).lightness());
    EXPECT_LT(darkest, 250);
    EXPECT_GE(darkest, secondary.lightness() - 4);
}

TEST(ChromeBackground, LargeShadowsMatchTheBlurOfASmallShape)
{
    // A large shape's shadow is stretched from a small one; away from the
    // corners it must equal a shape just small enough to be blurred whole.
    const ChromeStyle style{ThemeColor(0x00000000u), ThemeColor(qRgba(0, 0, 0, 200)), 24, 8};
    const double radius = 12;
    const int reach = chromeShadowMargins(style).left();
    const int core = 2 * (12 + reach) + 1;
    auto shadowOf = [&](QSize shape) {
        QImage img(shape.width() + 4 * reach, shape.height() + 4 * reach, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        QPainter p(&img);
        paintChromeShadow(p, QRectF(QPointF(2 * reach, 2 * reach), QSizeF(shape)), radius, style, Appearance::light);
        return img;
    };
    const QImage small = shadowOf(QSize(core, core));
    const QImage large = shadowOf(QSize(1000, 700));
    const int sMid = 2 * reach + core / 2, lMidY = 2 * reach + 350 + 8, sMidY = sMid + 8;
    for (int d = -reach - 2; d <= reach + 2; ++d) {
        // Left edge, halfway down; top edge, halfway across; and the inside.
        EXPECT_EQ(qAlpha(large.pixel(2 * reach + d, lMidY)), qAlpha(small.pixel(2 * reach + d, sMidY))) << d;
        EXPECT_EQ(qAlpha(large.pixel(2 * reach + 500, 2 * reach + 8 + d)), qAlpha(small.pixel(sMid, 2 * reach + 8 + d))) << d;
        EXPECT_EQ(qAlpha(large.pixel(2 * reach + 1000 + d, lMidY)), qAlpha(small.pixel(2 * reach + core + d, sMidY))) << d;
    }
    EXPECT_EQ(qAlpha(large.pixel(2 * reach + 500, lMidY)), qAlpha(small.pixel(sMid, sMidY)));
    // Corners are the small shadow's own.
    EXPECT_EQ(qAlpha(large.pixel(reach + 3, reach + 11)), qAlpha(small.pixel(reach + 3, reach + 11)));
}

TEST(ChromeBackground, PanelCastsItsShadowDownAndDrawsItsBorderOverChildren)
{
    QWidget window;
    setForcedAppearance(&window, Appearance::light);
    window.resize(300, 200);
    auto *panel = new ChromePanel(Theme::barChrome, 10, &window);
    panel->setFill(Theme::surface);
    panel->setGeometry(20, 20, 260, 160);
    auto *child = new QWidget(panel); // a child covering the whole shape
    child->setAutoFillBackground(true);
    QPalette pal = child->palette();
    pal.setColor(QPalette::Window, Qt::red);
    child->setPalette(pal);
    child->setGeometry(panel->shapeRect());

    const QRect shape = panel->shapeRect();
    const QMargins m = chromeShadowMargins(Theme::barChrome);
    EXPECT_GT(m.bottom(), m.top()); // the shadow falls downwards
    EXPECT_EQ(shape, panel->rect().marginsRemoved(m));

    const QImage img = render(panel);
    const int midX = shape.center().x();
    // Border over the child, inside the shape's edge.
    EXPECT_COLOR_NEAR(px(img, shape.left(), shape.center().y()), Theme::barBorder.resolve(Appearance::light));
    EXPECT_EQ(px(img, shape.left() + 3, shape.center().y()), QColor(Qt::red));
    // More shadow under the bottom edge than over the top edge.
    const int below = px(img, midX, shape.bottom() + 4).alpha();
    const int above = px(img, midX, shape.top() - 4).alpha();
    EXPECT_GT(below, 0);
    EXPECT_GT(below, above);
    EXPECT_EQ(px(img, 1, 1).alpha(), 0); // the far corner of the shadow room stays clear

    // A tip's chrome has no shadow and needs no room.
    EXPECT_TRUE(chromeShadowMargins(Theme::tipChrome).isNull());
}

TEST(ChromeBackground, OpaqueWindowFillsWholeAndIsCutToItsOutline)
{
    ChromePanel panel(Theme::panelChrome, 12);
    panel.setFill(Theme::surface.withOpacity(0.96));
    panel.resize(200, 80);
    ASSERT_FALSE(panel.testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_FALSE(panel.drawsShadow());
    EXPECT_EQ(panel.shapeRect(), panel.rect());
    EXPECT_FALSE(panel.mask().contains(QPoint(0, 0)));
    EXPECT_TRUE(panel.mask().contains(QPoint(100, 40)));
}

TEST(VisualEffectBackground, OpaqueSurfaceUnlessTheWindowIsTranslucent)
{
    QWidget window;
    setForcedAppearance(&window, Appearance::dark);
    auto *bg = new VisualEffectBackground(VisualEffectBackground::Material::hudWindow, &window);
    bg->resize(40, 20);
    EXPECT_FALSE(bg->isTranslucent());
    EXPECT_EQ(px(render(bg), 10, 10), Theme::surface.resolve(Appearance::dark));
    window.setAttribute(Qt::WA_TranslucentBackground);
    EXPECT_TRUE(bg->isTranslucent());
    EXPECT_LT(px(render(bg), 10, 10).alpha(), 255);
}

} // namespace
