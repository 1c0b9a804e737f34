#include "tools/PinContentView.h"

#include "tools/PinState.h"
#include "ui/PercentText.h"
#include "ui/Symbol.h"
#include "ui/Theme.h"
#include "ui/ThemeSlider.h"

#include <QAbstractButton>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QScreen>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWindow>

#include <cmath>

namespace {

constexpr double kEdge = 5.6;       // distance of badge, bar and button from the pin's edges
constexpr double kSymbol = 10;      // symbol and text size in the bar, badge and button
constexpr double kSliderWidth = 110;
constexpr double kSliderHeight = 14;
constexpr double kBarSpacing = 5.6;
constexpr double kBarPadX = 8.4;
constexpr double kBarPadY = 3;
constexpr double kCloseSize = 20;

// Colours inside a pin always take their dark values.
QColor dark(const ThemeColor &c)
{
    return c.resolve(Appearance::dark);
}

QFont monoFont()
{
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    f.setPixelSize(int(kSymbol));
    return f;
}

// The opacity bar: symbol, slider and percentage on a capsule.
class OpacityBar : public QWidget {
public:
    OpacityBar(PinState *state, QWidget *parent) : QWidget(parent), m_state(state)
    {
        setAccessibleName(QStringLiteral("不透明度"));
        slider = new ThemeSlider(state->opacity(), PinState::minOpacity, PinState::maxOpacity, this);
        slider->setAccessibleName(QStringLiteral("不透明度"));
        slider->setFixedSize(int(kSliderWidth), int(kSliderHeight));
        QObject::connect(slider, &ThemeSlider::valueChanged, this, [this](double v) {
            if (m_state)
                m_state->setOpacity(v); // clamps, notifies only on a change
        });
        const QFontMetricsF fm(monoFont());
        m_textWidth = std::ceil(fm.horizontalAdvance(QStringLiteral("100%")));
        const double symbol = symbolBoxSize(kSymbol).width();
        const double contentH = std::max({kSliderHeight, symbol, std::ceil(fm.height())});
        const double w = kBarPadX + symbol + kBarSpacing + kSliderWidth + kBarSpacing + m_textWidth + kBarPadX;
        setFixedSize(int(std::ceil(w)), int(std::ceil(contentH + 2 * kBarPadY)));
        slider->move(int(std::round(kBarPadX + symbol + kBarSpacing)), int(std::round((height() - kSliderHeight) / 2)));
    }
    void sync()
    {
        if (m_state)
            slider->setValue(m_state->opacity());
        update();
    }
    ThemeSlider *slider = nullptr;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect());
        const double radius = r.height() / 2;
        p.setPen(Qt::NoPen);
        p.setBrush(dark(Theme::surface.withOpacity(0.95)));
        p.drawRoundedRect(r, radius, radius);
        p.setPen(QPen(dark(Theme::text16), 1));
        p.setBrush(Qt::NoBrush);
        const QRectF inner = r.adjusted(0.5, 0.5, -0.5, -0.5);
        p.drawRoundedRect(inner, inner.height() / 2, inner.height() / 2);
        const double symbol = symbolBoxSize(kSymbol).width();
        drawSymbol(p, QStringLiteral("circle.lefthalf.filled"),
                   QRectF(kBarPadX, (r.height() - symbol) / 2, symbol, symbol), dark(Theme::text55), kSymbol);
        p.setFont(monoFont());
        p.setPen(dark(Theme::text55));
        const double x = kBarPadX + symbol + kBarSpacing + kSliderWidth + kBarSpacing;
        p.drawText(QRectF(x, 0, m_textWidth + 1, r.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   PinContentView::opacityText(m_state ? m_state->opacity() : 1.0));
    }

private:
    QPointer<PinState> m_state;
    double m_textWidth = 0;
};

// The round close button; only the circle takes clicks.
class CloseButton : public QAbstractButton {
public:
    explicit CloseButton(QWidget *parent) : QAbstractButton(parent)
    {
        setAccessibleName(QStringLiteral("关闭贴图"));
        setFixedSize(int(kCloseSize), int(kCloseSize));
        setCursor(Qt::ArrowCursor);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    bool hitButton(const QPoint &pos) const override
    {
        const QPointF d = QPointF(pos) + QPointF(0.5, 0.5) - QRectF(rect()).center();
        return std::hypot(d.x(), d.y()) <= kCloseSize / 2;
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r(rect());
        p.setPen(Qt::NoPen);
        p.setBrush(dark(Theme::surface.withOpacity(0.95)));
        p.drawEllipse(r);
        p.setPen(QPen(dark(Theme::text16), 1));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(r.adjusted(0.5, 0.5, -0.5, -0.5));
        const QSizeF s = symbolBoxSize(kSymbol);
        drawSymbol(p, QStringLiteral("xmark"), QRectF(r.center() - QPointF(s.width() / 2, s.height() / 2), s),
                   dark(Theme::text), kSymbol);
    }
};

} // namespace

PinContentView::PinContentView(const QImage &image, PinState *state, Actions actions, QWidget *parent)
    : QWidget(parent), m_image(image), m_pixmap(QPixmap::fromImage(image)), m_state(state),
      m_actions(std::move(actions))
{
    setAccessibleName(QStringLiteral("贴图"));
    setAttribute(Qt::WA_Hover);
    setAttribute(Qt::WA_OpaquePaintEvent); // every pixel is painted below
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
    auto *bar = new OpacityBar(state, this);
    m_bar = bar;
    m_slider = bar->slider;
    auto *close = new CloseButton(this);
    m_close = close;
    connect(close, &QAbstractButton::clicked, this, [this] {
        if (m_actions.onClose)
            m_actions.onClose();
    });
    m_bar->hide();
    m_close->hide();
    connect(state, &PinState::changed, this, &PinContentView::syncFromState);
}

QString PinContentView::opacityText(double opacity)
{
    return percentText(opacity);
}

QStringList PinContentView::contextMenuTexts(bool isClickThrough)
{
    return {QStringLiteral("复制"), QStringLiteral("另存为…"),
            isClickThrough ? QStringLiteral("关闭点击穿透") : QStringLiteral("点击穿透（Alt 悬停恢复操作）"),
            QStringLiteral("关闭贴图")};
}

void PinContentView::setHovered(bool hovered)
{
    if (m_hovered == hovered)
        return;
    m_hovered = hovered;
    m_bar->setVisible(hovered);
    m_close->setVisible(hovered);
    update();
}

void PinContentView::setFastScaling(bool fast)
{
    if (m_fast == fast)
        return;
    m_fast = fast;
    if (!fast)
        update();
}

void PinContentView::setTranslucentWindow(bool translucent)
{
    m_translucent = translucent;
    update();
}

void PinContentView::syncFromState()
{
    static_cast<OpacityBar *>(m_bar)->sync();
    update();
}

void PinContentView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutChrome();
}

void PinContentView::layoutChrome()
{
    m_bar->move(int(std::round((width() - m_bar->width()) / 2.0)), int(std::round(kEdge)));
    m_close->move(int(std::round(width() - kEdge - kCloseSize)), int(std::round(kEdge)));
}

QRectF PinContentView::imageRect() const
{
    // Fit, aspect kept, centred.
    QSizeF size = QSizeF(m_image.size());
    if (size.isEmpty())
        return QRectF(rect());
    size.scale(QSizeF(this->size()), Qt::KeepAspectRatio);
    const QRectF bounds(rect());
    return QRectF(bounds.center() - QPointF(size.width() / 2, size.height() / 2), size);
}

void PinContentView::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    // A zoomed pin may reach far beyond the displays; paint only what shows.
    QRegion onScreen;
    for (const QScreen *screen : QGuiApplication::screens())
        onScreen += QRect(mapFromGlobal(screen->geometry().topLeft()), screen->geometry().size());
    const QRegion dirty = isVisible() ? event->region().intersected(onScreen) : event->region();
    if (dirty.isEmpty())
        return;
    p.setClipRegion(dirty);
    const QRectF frame = imageRect();
    const bool clickThrough = m_state && m_state->isClickThrough();
    const bool solid = m_state && m_state->isTemporarilySolid();
    // Without a compositor nothing shows through: a faded image is blended
    // over the raised surface instead of the desktop.
    const double opacity = m_state ? m_state->opacity() : 1.0;
    const bool opaqueImage = opacity >= 1.0 && !m_image.hasAlphaChannel();
    // An opaque image covers its frame: fill only around it (the fill costs
    // as much as the image on a large pin).
    const QRegion around = opaqueImage ? QRegion(rect()).subtracted(QRegion(frame.toAlignedRect().adjusted(1, 1, -1, -1)))
                                       : QRegion(rect());
    if (m_translucent) {
        p.setCompositionMode(QPainter::CompositionMode_Source);
        for (const QRect &r : around)
            p.fillRect(r, Qt::transparent);
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    } else {
        for (const QRect &r : around)
            p.fillRect(r, dark(Theme::surface));
    }
    p.setOpacity(opacity);
    p.setRenderHint(QPainter::SmoothPixmapTransform, !m_fast);
    p.drawPixmap(frame, m_pixmap, QRectF(m_pixmap.rect()));
    p.setOpacity(1.0);

    // The state border, stroked inside the image's frame.
    const double lw = solid ? 2 : 1;
    const QColor border = (solid || (m_hovered && !clickThrough)) ? dark(Theme::accent) : dark(Theme::text16);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(Qt::NoPen);
    p.setBrush(border);
    QPainterPath ring;
    ring.addRect(frame);
    ring.addRect(frame.adjusted(lw, lw, -lw, -lw));
    p.drawPath(ring); // odd-even fill: exactly lw inside the edge

    if (clickThrough) {
        p.setRenderHint(QPainter::Antialiasing);
        const QSizeF s = symbolBoxSize(kSymbol);
        const double pad = 2.8;
        const QRectF badge(kEdge, height() - kEdge - s.height() - 2 * pad, s.width() + 2 * pad, s.height() + 2 * pad);
        p.setBrush(dark(Theme::surface.withOpacity(0.95)));
        p.drawRoundedRect(badge, 4, 4);
        drawSymbol(p, QStringLiteral("cursorarrow.slash"), badge.adjusted(pad, pad, -pad, -pad),
                   solid ? dark(Theme::accent) : dark(Theme::text55), kSymbol);
    }
}

void PinContentView::enterEvent(QEnterEvent *event)
{
    setHovered(true);
    QWidget::enterEvent(event);
}

void PinContentView::leaveEvent(QEvent *event)
{
    setHovered(false);
    QWidget::leaveEvent(event);
}

void PinContentView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_pressGlobal = event->globalPosition();
    m_pressWindowPos = window()->pos();
    m_movingByHand = false;
}

void PinContentView::mouseMoveEvent(QMouseEvent *event)
{
    setHovered(true);
    if (!m_pressGlobal || !(event->buttons() & Qt::LeftButton))
        return;
    const QPointF moved = event->globalPosition() - *m_pressGlobal;
    if (!m_movingByHand) {
        if (moved.manhattanLength() < QApplication::startDragDistance())
            return;
        // The window manager moves the pin; without one we move it ourselves.
        if (QWindow *w = window()->windowHandle(); w && w->startSystemMove()) {
            m_pressGlobal.reset();
            return;
        }
        m_movingByHand = true;
    }
    window()->move(m_pressWindowPos + moved.toPoint());
}

void PinContentView::mouseReleaseEvent(QMouseEvent *event)
{
    m_pressGlobal.reset();
    m_movingByHand = false;
    QWidget::mouseReleaseEvent(event);
}

void PinContentView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && m_actions.onClose)
        m_actions.onClose();
}

void PinContentView::contextMenuEvent(QContextMenuEvent *event)
{
    const QStringList texts = contextMenuTexts(m_state && m_state->isClickThrough());
    QMenu menu(this);
    menu.setAccessibleName(QStringLiteral("贴图菜单"));
    QPointer<PinContentView> self(this);
    auto add = [&](const QString &text, std::function<void()> action) {
        menu.addAction(text, this, [self, action] {
            if (self && action)
                action();
        });
    };
    add(texts[0], m_actions.onCopy);
    add(texts[1], m_actions.onSave);
    menu.addSeparator();
    add(texts[2], m_actions.onToggleClickThrough);
    menu.addSeparator();
    add(texts[3], m_actions.onClose);
    menu.exec(event->globalPos());
}
