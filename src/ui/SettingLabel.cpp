#include "ui/SettingLabel.h"

#include "ui/SystemStyle.h"
#include "ui/TextLines.h"

#include <QEvent>
#include <QPainter>
#include <QtMath>

namespace {
QFont subtitleFont() { return SystemStyle::font(SystemStyle::TextStyle::caption); }
} // namespace

SettingLabel::SettingLabel(const QString &title, const std::optional<QString> &subtitle, QWidget *parent)
    : QWidget(parent), m_title(title), m_subtitle(subtitle)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void SettingLabel::setTitle(const QString &title)
{
    m_title = title;
    updateGeometry();
    update();
}

void SettingLabel::setSubtitle(const std::optional<QString> &subtitle)
{
    m_subtitle = subtitle;
    updateGeometry();
    update();
}

void SettingLabel::setTitleColor(const std::optional<QColor> &color)
{
    m_titleColor = color;
    update();
}

int SettingLabel::heightForWidth(int width) const
{
    double h = TextLines::layout(m_title, font(), width).height();
    if (m_subtitle)
        h += kLineGap + TextLines::layout(*m_subtitle, subtitleFont(), width).height();
    return qCeil(h);
}

QSize SettingLabel::sizeHint() const
{
    const TextLines title = TextLines::layout(m_title, font(), 0);
    double w = title.width;
    double h = title.height();
    if (m_subtitle) {
        const TextLines sub = TextLines::layout(*m_subtitle, subtitleFont(), 0);
        w = std::max(w, sub.width);
        h += kLineGap + sub.height();
    }
    return QSize(qCeil(w), qCeil(h));
}

QSize SettingLabel::minimumSizeHint() const
{
    const int w = std::min(sizeHint().width(), 80);
    return QSize(w, heightForWidth(w));
}

void SettingLabel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const Appearance appearance = effectiveAppearance(this);
    const TextLines title = TextLines::layout(m_title, font(), width());
    p.setFont(font());
    p.setPen(m_titleColor.value_or(SystemStyle::foreground(SystemStyle::Foreground::primary, appearance)));
    title.paint(p, rect(), Qt::AlignLeft);
    if (m_subtitle) {
        const TextLines sub = TextLines::layout(*m_subtitle, subtitleFont(), width());
        p.setFont(subtitleFont());
        p.setPen(SystemStyle::foreground(SystemStyle::Foreground::secondary, appearance));
        sub.paint(p, QRectF(0, title.height() + kLineGap, width(), sub.height()), Qt::AlignLeft);
    }
}

void SettingLabel::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange)
        updateGeometry();
    QWidget::changeEvent(event);
}
