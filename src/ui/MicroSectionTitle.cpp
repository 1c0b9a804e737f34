#include "ui/MicroSectionTitle.h"

#include "ui/Theme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QtMath>

MicroSectionTitle::MicroSectionTitle(const QString &text, QWidget *parent) : QWidget(parent), m_text(text)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void MicroSectionTitle::setText(const QString &text)
{
    m_text = text;
    updateGeometry();
    update();
}

QString MicroSectionTitle::shownText() const
{
    return m_text.toUpper();
}

QFont MicroSectionTitle::titleFont()
{
    QFont f = Theme::font(10, Theme::weightRegular);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 1);
    return f;
}

QSize MicroSectionTitle::sizeHint() const
{
    const QFontMetricsF fm(titleFont());
    return QSize(qCeil(fm.horizontalAdvance(shownText())), qCeil(fm.height()));
}

void MicroSectionTitle::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setFont(titleFont());
    p.setPen(Theme::text55.resolve(this));
    p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shownText());
}
