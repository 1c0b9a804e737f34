#include "ui/HoverTip.h"

#include "ui/ChromeBackground.h"
#include "ui/Shapes.h"
#include "ui/Theme.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QWidget>
#include <QtMath>
#include <algorithm>

namespace {

constexpr const char *kTipProperty = "quorvelHoverTip";
constexpr const char *kAttachedProperty = "quorvelHoverTipOverlay";
constexpr double kFontSize = 10;
constexpr double kInsetV = 3;
constexpr double kInsetH = 8;
constexpr double kRadius = 4;
constexpr double kGap = 6;
constexpr double kNearBottom = 40;

QFont tipFont() { return Theme::font(kFontSize, Theme::weightRegular); }

// Watches one tipped view and tells the nearest overlay when the pointer
// comes and goes.
class HoverTipSource : public QObject {
public:
    explicit HoverTipSource(QWidget *view) : QObject(view), m_view(view) { view->installEventFilter(this); }
    ~HoverTipSource() override { report(false); }

    void report(bool hovered)
    {
        if (hovered == m_hovered)
            return;
        m_hovered = hovered;
        if (hovered)
            m_overlay = HoverTipOverlay::of(m_view);
        if (m_overlay)
            m_overlay->setHovered(m_view, hovered);
        if (!hovered)
            m_overlay = nullptr;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_view) {
            switch (event->type()) {
            case QEvent::Enter:
                report(true);
                break;
            case QEvent::Leave:
            case QEvent::Hide:
            case QEvent::ParentAboutToChange:
                report(false);
                break;
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonDblClick:
                // A click answers the question the tip would: it goes at
                // once and stays away until the pointer comes back.
                report(false);
                break;
            case QEvent::ToolTip:
                // The view keeps its Qt tooltip text for assistive
                // technologies, but only our bubble is ever shown.
                return true;
            default:
                break;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget *m_view;
    QPointer<HoverTipOverlay> m_overlay;
    bool m_hovered = false;
};

// True when a comes before b in the order the widget tree is drawn:
// ancestors first, then siblings in child order.
bool treeOrderLess(const QWidget *a, const QWidget *b)
{
    auto chain = [](const QWidget *w) {
        QList<const QWidget *> c;
        for (; w; w = w->parentWidget())
            c.prepend(w);
        return c;
    };
    const auto ca = chain(a);
    const auto cb = chain(b);
    qsizetype i = 0;
    while (i < ca.size() && i < cb.size() && ca[i] == cb[i])
        ++i;
    if (i == ca.size() || i == cb.size())
        return ca.size() < cb.size();
    if (i == 0)
        return a < b;
    const QObjectList &siblings = ca[i - 1]->children();
    return siblings.indexOf(const_cast<QWidget *>(ca[i])) < siblings.indexOf(const_cast<QWidget *>(cb[i]));
}

} // namespace

// The bubble: a top-level tool window that takes neither focus nor input.
class HoverTipBubble : public QWidget {
public:
    HoverTipBubble()
        : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::BypassWindowManagerHint | Qt::WindowDoesNotAcceptFocus
                               | Qt::WindowTransparentForInput)
    {
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_DeleteOnClose, false);
        setObjectName(QStringLiteral("HoverTipBubble"));
        // Decided once, before the native window exists: X11 picks a visual
        // with alpha only at creation.
        setTranslucentWhereComposited(this);
    }

    void setText(const QString &text, Appearance appearance)
    {
        m_text = text;
        setForcedAppearance(this, appearance);
        const bool translucent = testAttribute(Qt::WA_TranslucentBackground);
        const QFontMetricsF fm(tipFont());
        resize(qCeil(fm.horizontalAdvance(text) + 2 * kInsetH), qCeil(fm.height() + 2 * kInsetV));
        if (translucent)
            clearMask();
        else // nothing can show through the corners: cut them off
            setMask(QRegion(continuousRoundedRect(QRectF(rect()), kRadius).toFillPolygon().toPolygon()));
        update();
    }
    QString text() const { return m_text; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const Appearance appearance = effectiveAppearance(this);
        const QRectF shape = rect();
        if (testAttribute(Qt::WA_TranslucentBackground)) {
            p.fillPath(continuousRoundedRect(shape, kRadius), Theme::surface.withOpacity(0.95).resolve(appearance));
        } else {
            // Opaque: the whole window is surface; the mask cuts the corners.
            p.fillRect(rect(), Theme::surface.resolve(appearance));
        }
        p.setFont(tipFont());
        p.setPen(Theme::text.resolve(appearance));
        p.drawText(shape.adjusted(kInsetH, kInsetV, -kInsetH, -kInsetV), Qt::AlignCenter | Qt::TextSingleLine,
                   m_text);
        paintChromeShadow(p, shape, kRadius, Theme::tipChrome, appearance);
        paintChromeBorder(p, shape, kRadius, Theme::tipChrome, appearance);
    }

private:
    QString m_text;
};

// ---------------------------------------------------------------- tips on views

void setHoverTip(QWidget *view, const QString &text)
{
    if (!view)
        return;
    auto *source = view->findChild<HoverTipSource *>(QString(), Qt::FindDirectChildrenOnly);
    if (text.isEmpty()) {
        view->setProperty(kTipProperty, QVariant());
        delete source;
        return;
    }
    const QString old = view->property(kTipProperty).toString();
    view->setProperty(kTipProperty, text);
    if (!source) {
        source = new HoverTipSource(view);
        if (view->underMouse())
            source->report(true);
    } else if (old != text) {
        // A new text for a view under the pointer is a new request.
        if (view->underMouse()) {
            source->report(false);
            source->report(true);
        }
    }
}

QString hoverTip(const QWidget *view)
{
    return view ? view->property(kTipProperty).toString() : QString();
}

// ---------------------------------------------------------------- overlay

HoverTipOverlay::HoverTipOverlay(QWidget *root) : QObject(root), m_root(root)
{
    setObjectName(QStringLiteral("HoverTipOverlay"));
    m_delay.setSingleShot(true);
    // A coarse timer may fire up to 5 % early; the delay is a promise.
    m_delay.setTimerType(Qt::PreciseTimer);
    m_delay.setInterval(kDelayMs);
    connect(&m_delay, &QTimer::timeout, this, [this] {
        m_visibleText = m_key;
        showVisible();
    });
    root->installEventFilter(this);
}

HoverTipOverlay::~HoverTipOverlay()
{
    for (const QPointer<QWidget> &w : std::as_const(m_attached)) {
        if (w)
            w->setProperty(kAttachedProperty, QVariant());
    }
    delete m_bubble;
}

HoverTipOverlay *HoverTipOverlay::of(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (auto *overlay = w->findChild<HoverTipOverlay *>(QString(), Qt::FindDirectChildrenOnly))
            return overlay;
        if (auto *attached = qobject_cast<HoverTipOverlay *>(w->property(kAttachedProperty).value<QObject *>()))
            return attached;
    }
    return nullptr;
}

void HoverTipOverlay::attach(QWidget *window)
{
    if (!window || m_attached.contains(window))
        return;
    window->setProperty(kAttachedProperty, QVariant::fromValue<QObject *>(this));
    window->installEventFilter(this); // its moves carry the bubble along
    m_attached.append(window);
}

QWidget *HoverTipOverlay::root() const { return m_root; }

QWidget *HoverTipOverlay::bubble() const
{
    return isShowing() ? m_bubble.data() : nullptr;
}

bool HoverTipOverlay::isShowing() const
{
    return m_bubble && m_bubble->isVisible();
}

QRectF HoverTipOverlay::bubbleRect(const QRectF &anchor, double rootHeight, const QSizeF &size)
{
    const double left = anchor.center().x() - size.width() / 2;
    if (anchor.bottom() + kNearBottom > rootHeight)
        return QRectF(QPointF(left, anchor.top() - kGap - size.height()), size);
    return QRectF(QPointF(left, anchor.bottom() + kGap), size);
}

void HoverTipOverlay::setHovered(QWidget *view, bool hovered)
{
    m_hovered.removeIf([view](const QPointer<QWidget> &w) { return !w || w == view; });
    if (hovered)
        m_hovered.append(view);
    requestsChanged();
}

QList<QWidget *> HoverTipOverlay::pending() const
{
    QList<QWidget *> list;
    for (const QPointer<QWidget> &w : m_hovered) {
        if (w && !hoverTip(w).isEmpty())
            list.append(w);
    }
    std::stable_sort(list.begin(), list.end(), treeOrderLess);
    return list;
}

void HoverTipOverlay::requestsChanged()
{
    const QList<QWidget *> list = pending();
    QWidget *first = list.isEmpty() ? nullptr : list.first();
    if (m_anchor != first) {
        // The bubble follows its view when a layout moves it.
        if (m_anchor)
            m_anchor->removeEventFilter(this);
        m_anchor = first;
        if (first)
            first->installEventFilter(this);
    }
    const std::optional<QString> key = first ? std::optional<QString>(hoverTip(first)) : std::nullopt;
    if (key == m_key)
        return; // moving within the same tipped view changes nothing
    m_key = key;
    // A new first request hides the bubble at once and waits anew. The text
    // shown is forgotten too, so coming back to the same view waits again.
    m_delay.stop();
    m_visibleText.reset();
    if (m_bubble)
        m_bubble->hide();
    if (m_key)
        m_delay.start();
}

void HoverTipOverlay::showVisible()
{
    if (!m_root || !m_anchor || !m_key || m_visibleText != m_key)
        return;
    if (!m_bubble)
        m_bubble = new HoverTipBubble;
    m_bubble->setText(*m_visibleText, effectiveAppearance(m_root));
    reposition();
    m_bubble->show();
    m_bubble->raise();
}

void HoverTipOverlay::reposition()
{
    if (!m_bubble || !m_root || !m_anchor)
        return;
    // Through global coordinates, so views in attached windows work alike.
    const QPoint topLeft = m_root->mapFromGlobal(m_anchor->mapToGlobal(QPoint(0, 0)));
    const QRectF anchor(QPointF(topLeft), QSizeF(m_anchor->size()));
    const QRectF r = bubbleRect(anchor, m_root->height(), QSizeF(m_bubble->size()));
    m_bubble->move(m_root->mapToGlobal(r.topLeft().toPoint()));
}

bool HoverTipOverlay::eventFilter(QObject *watched, QEvent *event)
{
    const bool attached = std::any_of(m_attached.cbegin(), m_attached.cend(),
                                      [watched](const QPointer<QWidget> &w) { return w == watched; });
    if ((watched == m_anchor || attached) && watched != m_root
        && (event->type() == QEvent::Move || event->type() == QEvent::Resize)) {
        if (isShowing())
            reposition();
    }
    if (watched == m_root) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::LayoutRequest:
            if (isShowing())
                reposition();
            break;
        case QEvent::Hide:
            m_hovered.clear();
            requestsChanged();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}
