#include "ui/LinkRow.h"

#include "ui/FocusRing.h"
#include "ui/PaintedAccessible.h"
#include "ui/SettingLabel.h"
#include "ui/Symbol.h"
#include "ui/SystemStyle.h"

#include <QKeyEvent>
#include <QPainter>
#include <QtMath>

namespace {
constexpr double kSpacing = 8;
constexpr double kMarkSize = 10; // the caption style's size
} // namespace

LinkRow::LinkRow(const QString &title, const std::optional<QString> &subtitle, QWidget *parent)
    : QAbstractButton(parent), m_label(new SettingLabel(title, subtitle, this))
{
    setText(title);
    // The label is drawn by its own widget, but the press belongs to the row.
    m_label->setAttribute(Qt::WA_TransparentForMouseEvents);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setFocusPolicy(Qt::TabFocus);
    // It opens a page or a folder: a link, read by its title.
    PaintedAccessibleSpec a11y;
    a11y.role = QAccessible::Link;
    a11y.name = [this] { return text(); };
    a11y.press = [this] { click(); };
    setPaintedAccessible(this, std::move(a11y));
    attachFocusRing(this, 6);
}

double LinkRow::markWidth() const { return symbolBoxSize(kMarkSize).width(); }

QSize LinkRow::sizeHint() const
{
    const QSize l = m_label->sizeHint();
    return QSize(qCeil(l.width() + kSpacing + markWidth()), std::max(l.height(), qCeil(markWidth())));
}

QSize LinkRow::minimumSizeHint() const
{
    const QSize l = m_label->minimumSizeHint();
    return QSize(qCeil(l.width() + kSpacing + markWidth()), l.height());
}

int LinkRow::heightForWidth(int width) const
{
    const int labelW = std::max(1, int(width - kSpacing - markWidth()));
    return std::max(m_label->heightForWidth(labelW), qCeil(markWidth()));
}

void LinkRow::resizeEvent(QResizeEvent *event)
{
    const int labelW = std::max(1, int(width() - kSpacing - markWidth()));
    const int labelH = m_label->heightForWidth(labelW);
    m_label->setGeometry(0, (height() - labelH) / 2, labelW, labelH);
    QAbstractButton::resizeEvent(event);
}

void LinkRow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QSizeF mark = symbolBoxSize(kMarkSize);
    const QRectF box(width() - mark.width(), (height() - mark.height()) / 2, mark.width(), mark.height());
    drawSymbol(p, QStringLiteral("arrow.up.forward"), box,
               SystemStyle::foreground(SystemStyle::Foreground::tertiary, effectiveAppearance(this)), kMarkSize);
}

void LinkRow::keyPressEvent(QKeyEvent *event)
{
    // Space is the button's own key; Return opens the link too.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
        animateClick();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}
