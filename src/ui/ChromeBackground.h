#pragma once
// The frame of bars, panels and tips: a 1-pixel border inside the edge of a
// continuous rounded rectangle, and a soft drop shadow below it. It draws no
// fill and clips nothing; fill and clip belong to the caller.
//
// Painting by hand:
//     paintChromeShadow(p, shape, radius, Theme::barChrome, appearance);
//     ...fill and content...
//     paintChromeBorder(p, shape, radius, Theme::barChrome, appearance);
// The shadow reaches outside the shape: leave chromeShadowMargins() around it.
//
// Or as a widget: ChromePanel (below) reserves the margins, paints the
// shadow, an optional fill and the border over its children.
#include "ui/Theme.h"

#include <QMargins>
#include <QRectF>
#include <QWidget>
#include <optional>

class QPainter;

// Room around a framed shape that its shadow covers (zero for a style
// without shadow).
QMargins chromeShadowMargins(const ChromeStyle &style);

// The drop shadow of the rounded shape: the style's shadow colour, blurred by
// its radius, moved down by its offset (never sideways).
void paintChromeShadow(QPainter &p, const QRectF &shape, double cornerRadius, const ChromeStyle &style,
                       Appearance appearance);

// The style's border: a 1-pixel line inside the shape's rounded edge.
void paintChromeBorder(QPainter &p, const QRectF &shape, double cornerRadius, const ChromeStyle &style,
                       Appearance appearance);

// Gives a window being built a translucent background where a compositor
// runs, so shadows and rounded corners blend with what lies behind; leaves
// it opaque otherwise. Returns whether it is translucent.
bool setTranslucentWhereComposited(QWidget *window);

// A container framed with a chrome style. Children go inside the shape
// (the contents margins hold the shadow's room; give the layout its own
// margins for padding). In a window without a translucent background there
// is nothing to draw a shadow onto: the shape then fills the whole window,
// opaque, cut to its rounded outline.
class ChromePanel : public QWidget {
    Q_OBJECT
public:
    ChromePanel(const ChromeStyle &style, double cornerRadius, QWidget *parent = nullptr);

    // Fill of the shape, for example Theme::surface.withOpacity(0.96); none
    // by default.
    void setFill(std::optional<ThemeColor> fill);
    void setChromeStyle(const ChromeStyle &style);
    void setCornerRadius(double radius);
    double cornerRadius() const { return m_radius; }
    const ChromeStyle &chromeStyle() const { return m_style; }

    // The framed rounded rectangle in widget coordinates.
    QRect shapeRect() const;
    // Whether the shadow is drawn (false in an opaque window).
    bool drawsShadow() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;

private:
    class BorderLayer;
    void updateFrame();

    ChromeStyle m_style;
    double m_radius;
    std::optional<ThemeColor> m_fill;
    BorderLayer *m_border = nullptr;
};
