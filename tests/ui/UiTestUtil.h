#pragma once
// Helpers for pixel probes of widgets rendered offscreen.
#include <QColor>
#include <QImage>
#include <QWidget>
#include <cstdlib>

namespace uitest {

// The widget rendered at one device pixel per logical pixel.
inline QImage render(QWidget *w)
{
    QImage img(w->size(), QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(1);
    img.fill(Qt::transparent);
    w->render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
    return img;
}

// The same widget rendered over an opaque backdrop, so translucent colours
// can be compared with the expected blend.
inline QImage renderOver(QWidget *w, const QColor &backdrop)
{
    QImage img(w->size(), QImage::Format_ARGB32_Premultiplied);
    img.fill(backdrop);
    w->render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
    return img;
}

inline bool near(const QColor &a, const QColor &b, int tolerance = 3)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance && std::abs(a.alpha() - b.alpha()) <= tolerance;
}

// `top` at its alpha laid over the opaque `bottom`.
inline QColor blend(const QColor &top, const QColor &bottom)
{
    const double a = top.alphaF();
    return QColor::fromRgbF(top.redF() * a + bottom.redF() * (1 - a), top.greenF() * a + bottom.greenF() * (1 - a),
                            top.blueF() * a + bottom.blueF() * (1 - a));
}

inline QColor px(const QImage &img, int x, int y) { return img.pixelColor(x, y); }

} // namespace uitest

#define EXPECT_COLOR_NEAR(actual, expected)                                                                           \
    EXPECT_TRUE(uitest::near((actual), (expected))) << "got " << (actual).name(QColor::HexArgb).toStdString()          \
                                                     << " want " << (expected).name(QColor::HexArgb).toStdString()
