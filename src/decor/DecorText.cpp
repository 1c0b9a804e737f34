#include "decor/DecorText.h"

#include "ui/Theme.h"

#include <QPainter>
#include <QTextLayout>
#include <QTextOption>
#include <algorithm>

DecorText::DecorText(const QString &text, const QFont &font, double width)
{
    if (text.isEmpty())
        return;
    m_empty = false;
    QString laidOut = text;
    laidOut.replace(QLatin1Char('\n'), QChar::LineSeparator);
    m_layout = std::make_unique<QTextLayout>(laidOut, font);
    QTextOption option;
    option.setWrapMode(width < 0 ? QTextOption::NoWrap : QTextOption::WrapAtWordBoundaryOrAnywhere);
    m_layout->setTextOption(option);
    m_layout->setCacheEnabled(true);
    m_layout->beginLayout();
    double y = 0;
    for (QTextLine line = m_layout->createLine(); line.isValid(); line = m_layout->createLine()) {
        // A line is laid out only once it has a width; "no wrap" gets one no text reaches.
        line.setLineWidth(width >= 0 ? width : 1e7);
        line.setLeadingIncluded(true);
        line.setPosition(QPointF(0, y));
        y += line.height();
        m_width = std::max(m_width, double(line.naturalTextWidth()));
    }
    m_layout->endLayout();
    m_height = y;
}

DecorText::~DecorText() = default;
DecorText::DecorText(DecorText &&) noexcept = default;
DecorText &DecorText::operator=(DecorText &&) noexcept = default;

void DecorText::draw(QPainter &p, const QPointF &topLeft, const QColor &color) const
{
    if (m_empty)
        return;
    p.save();
    p.setPen(color);
    m_layout->draw(&p, topLeft);
    p.restore();
}

QFont decorFont(double pixels, QFont::Weight weight)
{
    // Font engines cope badly with absurd sizes; past this no text fits an image anyway.
    return Theme::font(std::clamp(pixels, 1.0, 4096.0), weight);
}
