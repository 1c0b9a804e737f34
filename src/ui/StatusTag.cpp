#include "ui/StatusTag.h"

#include "ui/Shapes.h"
#include "ui/SystemStyle.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QtMath>

namespace {
constexpr double kInsetH = 6;
constexpr double kInsetV = 2;
QFont tagFont() { return SystemStyle::font(SystemStyle::TextStyle::caption2, QFont::Medium); }
} // namespace

StatusTag::StatusTag(const QString &text, bool prominent, QWidget *parent)
    : QWidget(parent), m_text(text), m_prominent(prominent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void StatusTag::setText(const QString &text)
{
    m_text = text;
    updateGeometry();
    update();
}

void StatusTag::setProminent(bool prominent)
{
    m_prominent = prominent;
    update();
}

QSize StatusTag::sizeHint() const
{
    const QFontMetricsF fm(tagFont());
    return QSize(qCeil(fm.horizontalAdvance(m_text) + 2 * kInsetH), qCeil(fm.height() + 2 * kInsetV));
}

void StatusTag::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Appearance appearance = effectiveAppearance(this);
    p.fillPath(capsule(rect()), m_prominent ? SystemStyle::accent() : SystemStyle::quaternaryFill(appearance));
    p.setFont(tagFont());
    p.setPen(m_prominent ? QColor(Qt::white) : SystemStyle::foreground(SystemStyle::Foreground::secondary, appearance));
    p.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, m_text);
}
