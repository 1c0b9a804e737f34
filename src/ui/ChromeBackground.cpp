#include "ui/ChromeBackground.h"

#include "platform/X11Desktop.h"
#include "ui/Shapes.h"

#include <QCache>
#include <QChildEvent>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>
#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The shadow radius is a blur radius; the Gaussian it stands for has half of
// it as standard deviation and fades out within about twice that.
double sigmaOf(double radius) { return radius / 2; }
int reachOf(double radius) { return qCeil(2 * sigmaOf(radius) * 1.5); }

// One pass of a running-sum box blur along rows (or columns when
// transposed), over an 8-bit alpha image.
void boxBlur(std::vector<float> &data, int w, int h, int box, bool vertical)
{
    if (box < 1)
        return;
    const int r = box / 2;
    const int len = vertical ? h : w;
    const int lines = vertical ? w : h;
    std::vector<float> line(static_cast<std::size_t>(len));
    for (int l = 0; l < lines; ++l) {
        auto at = [&](int i) -> float & {
            return vertical ? data[std::size_t(i) * w + l] : data[std::size_t(l) * w + i];
        };
        for (int i = 0; i < len; ++i)
            line[std::size_t(i)] = at(i);
        float sum = 0;
        const int size = 2 * r + 1;
        for (int i = -r; i <= r; ++i)
            sum += (i >= 0 && i < len) ? line[std::size_t(i)] : 0.f;
        for (int i = 0; i < len; ++i) {
            at(i) = sum / float(size);
            const int add = i + r + 1;
            const int drop = i - r;
            sum += (add < len ? line[std::size_t(add)] : 0.f) - (drop >= 0 ? line[std::size_t(drop)] : 0.f);
        }
    }
}

// Three box blurs whose widths approximate a Gaussian of the given sigma.
void gaussianBlur(std::vector<float> &data, int w, int h, double sigma)
{
    if (sigma <= 0)
        return;
    const int n = 3;
    const double ideal = std::sqrt(12 * sigma * sigma / n + 1);
    int wl = int(std::floor(ideal));
    if (wl % 2 == 0)
        --wl;
    const int wu = wl + 2;
    const double mIdeal = (12 * sigma * sigma - n * wl * wl - 4 * n * wl - 3 * n) / (-4 * wl - 4);
    const int m = int(std::round(mIdeal));
    for (int i = 0; i < n; ++i) {
        const int box = i < m ? wl : wu;
        boxBlur(data, w, h, box, false);
        boxBlur(data, w, h, box, true);
    }
}

// The blurred shadow of a rounded rectangle of `size`, as a premultiplied
// image `reach` larger on every side. Shadows are drawn on every repaint of
// bars and panels, so the images are kept.
QImage shadowImage(const QSize &size, double cornerRadius, double blurRadius, QRgb color)
{
    static QCache<QString, QImage> cache(64);
    const QString key = QStringLiteral("%1x%2/%3/%4/%5")
                            .arg(size.width())
                            .arg(size.height())
                            .arg(cornerRadius)
                            .arg(blurRadius)
                            .arg(color, 8, 16);
    if (QImage *hit = cache.object(key))
        return *hit;

    const int reach = reachOf(blurRadius);
    const int w = size.width() + 2 * reach;
    const int h = size.height() + 2 * reach;
    QImage mask(w, h, QImage::Format_Alpha8);
    mask.fill(0);
    {
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillPath(continuousRoundedRect(QRectF(reach, reach, size.width(), size.height()), cornerRadius), Qt::black);
    }
    std::vector<float> alpha(std::size_t(w) * h);
    for (int y = 0; y < h; ++y) {
        const uchar *line = mask.constScanLine(y);
        for (int x = 0; x < w; ++x)
            alpha[std::size_t(y) * w + x] = line[x];
    }
    gaussianBlur(alpha, w, h, sigmaOf(blurRadius));

    QImage out(w, h, QImage::Format_ARGB32_Premultiplied);
    const double ca = qAlpha(color) / 255.0;
    for (int y = 0; y < h; ++y) {
        auto *line = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const double a = std::clamp(alpha[std::size_t(y) * w + x] / 255.0, 0.0, 1.0) * ca;
            line[x] = qPremultiply(qRgba(qRed(color), qGreen(color), qBlue(color), int(a * 255 + 0.5)));
        }
    }
    cache.insert(key, new QImage(out));
    return out;
}

} // namespace

QMargins chromeShadowMargins(const ChromeStyle &style)
{
    if (style.shadow.lightRgba() == 0 && style.shadow.darkRgba() == 0)
        return {};
    const int reach = reachOf(style.shadowRadius);
    const int down = qCeil(std::max(0.0, style.shadowY));
    const int up = qCeil(std::max(0.0, -style.shadowY));
    return QMargins(reach, std::max(0, reach - down + up), reach, reach + down);
}

void paintChromeShadow(QPainter &p, const QRectF &shape, double cornerRadius, const ChromeStyle &style,
                       Appearance appearance)
{
    const QColor color = style.shadow.resolve(appearance);
    if (color.alpha() == 0 || shape.isEmpty())
        return;
    const QSize size = shape.size().toSize();
    const int reach = reachOf(style.shadowRadius);
    // Farther than the corner radius plus the blur's reach from the corners,
    // the blurred edge is the same all along it. A larger shape (a framed
    // capture) is drawn from the shadow of a shape of this size, its middle
    // row and column stretched: the same pixels for a fraction of the work.
    const int core = 2 * (qCeil(std::max(0.0, cornerRadius)) + reach) + 1;
    const QSize small(std::min(size.width(), core), std::min(size.height(), core));
    const QImage img = shadowImage(small, cornerRadius, style.shadowRadius, color.rgba());
    const QPointF origin(shape.left() - reach, shape.top() - reach + style.shadowY);
    if (small == size) {
        p.drawImage(origin, img);
        return;
    }
    // Nine pieces: corners as they are, edges and middle stretched from one pixel.
    const int sw = img.width(), sh = img.height();
    const int cx = reach + small.width() / 2, cy = reach + small.height() / 2;
    const double fullW = size.width() + 2.0 * reach, fullH = size.height() + 2.0 * reach;
    const double srcX[] = {0, double(cx), cx + 1.0, double(sw)};
    const double srcY[] = {0, double(cy), cy + 1.0, double(sh)};
    const double dstX[] = {0, double(cx), fullW - (sw - cx - 1), fullW};
    const double dstY[] = {0, double(cy), fullH - (sh - cy - 1), fullH};
    p.save();
    p.setRenderHint(QPainter::SmoothPixmapTransform, false); // a stretched pixel must not bleed into its neighbours
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) {
            const QRectF source(srcX[col], srcY[row], srcX[col + 1] - srcX[col], srcY[row + 1] - srcY[row]);
            const QRectF target(origin.x() + dstX[col], origin.y() + dstY[row], dstX[col + 1] - dstX[col],
                                dstY[row + 1] - dstY[row]);
            if (source.isEmpty() || target.isEmpty())
                continue;
            if (row == 1 && col == 1) // one colour: a fill is far cheaper than stretching a pixel
                p.fillRect(target, QColor::fromRgba(qUnpremultiply(img.pixel(cx, cy))));
            else
                p.drawImage(target, img, source);
        }
    p.restore();
}

void paintChromeBorder(QPainter &p, const QRectF &shape, double cornerRadius, const ChromeStyle &style,
                       Appearance appearance)
{
    strokeInside(p, shape, cornerRadius, style.border.resolve(appearance), 1);
}

bool setTranslucentWhereComposited(QWidget *window)
{
    const bool translucent = X11Desktop::compositorActive();
    window->setAttribute(Qt::WA_TranslucentBackground, translucent);
    return translucent;
}

// ---------------------------------------------------------------- ChromePanel

// The border lies over the panel's children, so it is drawn by a child of its
// own that stays on top and lets the mouse through.
class ChromePanel::BorderLayer : public QWidget {
public:
    explicit BorderLayer(ChromePanel *panel) : QWidget(panel), m_panel(panel)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const QRectF shape = QRectF(m_panel->shapeRect()).translated(-pos());
        paintChromeBorder(p, shape, m_panel->cornerRadius(), m_panel->chromeStyle(), effectiveAppearance(this));
    }

private:
    ChromePanel *m_panel;
};

ChromePanel::ChromePanel(const ChromeStyle &style, double cornerRadius, QWidget *parent)
    : QWidget(parent), m_style(style), m_radius(cornerRadius)
{
    m_border = new BorderLayer(this);
    updateFrame();
}

void ChromePanel::setFill(std::optional<ThemeColor> fill)
{
    m_fill = fill;
    update();
}

void ChromePanel::setChromeStyle(const ChromeStyle &style)
{
    m_style = style;
    updateFrame();
}

void ChromePanel::setCornerRadius(double radius)
{
    m_radius = radius;
    updateFrame();
}

bool ChromePanel::drawsShadow() const
{
    return !isWindow() || testAttribute(Qt::WA_TranslucentBackground);
}

QRect ChromePanel::shapeRect() const
{
    return contentsRect();
}

void ChromePanel::updateFrame()
{
    setContentsMargins(drawsShadow() ? chromeShadowMargins(m_style) : QMargins());
    m_border->setGeometry(rect());
    m_border->raise();
    if (isWindow() && !drawsShadow()) {
        // An opaque window: cut it to the rounded outline.
        setMask(QRegion(continuousRoundedRect(QRectF(rect()), m_radius).toFillPolygon().toPolygon()));
    } else if (!mask().isEmpty()) {
        clearMask();
    }
    update();
}

void ChromePanel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Appearance appearance = effectiveAppearance(this);
    const QRectF shape = shapeRect();
    if (drawsShadow()) {
        paintChromeShadow(p, shape, m_radius, m_style, appearance);
        if (m_fill)
            p.fillPath(continuousRoundedRect(shape, m_radius), m_fill->resolve(appearance));
    } else if (m_fill) {
        QColor c = m_fill->resolve(appearance);
        c.setAlpha(255);
        p.fillRect(rect(), c);
    }
}

void ChromePanel::resizeEvent(QResizeEvent *event)
{
    if (m_border)
        updateFrame();
    QWidget::resizeEvent(event);
}

bool ChromePanel::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::ChildAdded:
        // Children added later must stay under the border.
        if (m_border && static_cast<QChildEvent *>(event)->child() != m_border)
            m_border->raise();
        break;
    case QEvent::ParentChange:
    case QEvent::Show:
        if (m_border)
            updateFrame();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}
