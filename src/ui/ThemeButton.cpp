#include "ui/ThemeButton.h"

#include "ui/FocusRing.h"
#include "ui/PaintedAccessible.h"
#include "ui/Shapes.h"
#include "ui/Symbol.h"
#include "ui/Theme.h"

#include <QEnterEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <QtMath>

namespace {
constexpr double kSpacing = 5.6;
constexpr double kInsetV = 5.6;
constexpr double kInsetH = 10.08;

struct KindLook {
    ThemeColor label;
    ThemeColor tint;
    ThemeColor border; // clear: none
};

KindLook lookOf(ThemeButton::Kind kind)
{
    switch (kind) {
    case ThemeButton::Kind::primary:
        return {Theme::accent, Theme::accent, Theme::accent};
    case ThemeButton::Kind::secondary:
        return {Theme::text, Theme::text, Theme::text16};
    case ThemeButton::Kind::ghost:
        return {Theme::accent, Theme::accent, Theme::clear};
    case ThemeButton::Kind::destructive:
        return {Theme::danger, Theme::danger, Theme::danger.withOpacity(0.55)};
    }
    return {Theme::text, Theme::text, Theme::text16};
}
} // namespace

ThemeButton::ThemeButton(const QString &title, const QString &icon, Kind kind, double fontSize, QWidget *parent)
    : QAbstractButton(parent), m_icon(icon), m_kind(kind), m_fontSize(fontSize)
{
    setText(title);
    setAttribute(Qt::WA_Hover);
    // Keyboard focus comes by Tab only: a click should not leave a ring behind.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    if (parent)
        m_ring = new FocusRing(this, kRadius);
    PaintedAccessibleSpec a11y;
    a11y.name = [this] { return text(); };
    a11y.checked = [this] { return isCheckable() ? std::optional<bool>(isChecked()) : std::nullopt; };
    a11y.press = [this] { click(); };
    setPaintedAccessible(this, std::move(a11y));
}

void ThemeButton::keyPressEvent(QKeyEvent *event)
{
    // Space is the button's own key; Return and Enter press it too, as on
    // the desktop's dialogs.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
        animateClick();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void ThemeButton::setKind(Kind kind)
{
    m_kind = kind;
    update();
}

void ThemeButton::setIconName(const QString &icon)
{
    m_icon = icon;
    updateGeometry();
    update();
}

QFont ThemeButton::labelFont() const
{
    return Theme::font(m_fontSize, Theme::weightMedium);
}

QSize ThemeButton::sizeHint() const
{
    const QFontMetricsF fm(labelFont());
    double w = fm.horizontalAdvance(text());
    double h = fm.height();
    if (!m_icon.isEmpty()) {
        const QSizeF s = symbolBoxSize(m_fontSize);
        w += s.width() + (text().isEmpty() ? 0 : kSpacing);
        h = std::max(h, s.height());
    }
    return QSize(qCeil(w + 2 * kInsetH), qCeil(h + 2 * kInsetV));
}

void ThemeButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const KindLook look = lookOf(m_kind);
    const QRectF r = rect();

    double tintOpacity = 0;
    if (isDown())
        tintOpacity = 0.20;
    else if (m_hovered)
        tintOpacity = 0.12;
    if (tintOpacity > 0)
        p.fillPath(continuousRoundedRect(r, kRadius), look.tint.withOpacity(tintOpacity).resolve(this));
    strokeInside(p, r, kRadius, look.border.resolve(this));

    // The label row, centred.
    const QFont font = labelFont();
    const QFontMetricsF fm(font);
    const QColor color = look.label.resolve(this);
    const double textW = fm.horizontalAdvance(text());
    double rowW = textW;
    QSizeF iconSize;
    if (!m_icon.isEmpty()) {
        iconSize = symbolBoxSize(m_fontSize);
        rowW += iconSize.width() + (text().isEmpty() ? 0 : kSpacing);
    }
    double x = r.center().x() - rowW / 2;
    if (!m_icon.isEmpty()) {
        const QRectF box(x, r.center().y() - iconSize.height() / 2, iconSize.width(), iconSize.height());
        drawSymbol(p, m_icon, box, color, m_fontSize);
        x += iconSize.width() + kSpacing;
    }
    if (!text().isEmpty()) {
        p.setFont(font);
        p.setPen(color);
        const QRectF textBox(x, r.center().y() - fm.height() / 2, textW + 1, fm.height());
        p.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
    }
}

void ThemeButton::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void ThemeButton::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void ThemeButton::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::ParentChange && !m_ring && parentWidget())
        m_ring = new FocusRing(this, kRadius);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::ParentChange)
        updateGeometry();
    QAbstractButton::changeEvent(event);
}

bool ThemeButton::hitButton(const QPoint &pos) const
{
    return continuousRoundedRect(QRectF(rect()), kRadius).contains(QPointF(pos) + QPointF(0.5, 0.5));
}
