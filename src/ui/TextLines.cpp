#include "ui/TextLines.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

TextLines TextLines::layout(const QString &text, const QFont &font, double width, int maxLines)
{
    TextLines out;
    const QFontMetricsF fm(font);
    out.lineHeight = fm.lineSpacing();
    QString prepared = text;
    prepared.replace(QLatin1Char('\n'), QChar::LineSeparator);

    QTextLayout layout(prepared, font);
    QTextOption option;
    option.setWrapMode(width > 0 ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    struct Range {
        int start;
        int length;
    };
    QList<Range> ranges;
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width > 0 ? width : 1e9);
        ranges.append({line.textStart(), line.textLength()});
    }
    layout.endLayout();

    auto lineText = [&](const Range &r) {
        QString s = prepared.mid(r.start, r.length);
        while (!s.isEmpty() && (s.back() == QChar::LineSeparator || s.back().isSpace()))
            s.chop(1);
        return s;
    };
    const qsizetype shown = maxLines > 0 ? std::min<qsizetype>(maxLines, ranges.size()) : ranges.size();
    for (qsizetype i = 0; i < shown; ++i)
        out.lines.append(lineText(ranges.at(i)));
    if (shown < ranges.size()) {
        // The last shown line says that text follows: an ellipsis after it,
        // cutting into the line when there is no room left.
        out.truncated = true;
        const QString own = out.lines.back();
        const QString marked = own + QChar(0x2026);
        if (width <= 0 || fm.horizontalAdvance(marked) <= width)
            out.lines.back() = marked;
        else
            out.lines.back() = fm.elidedText(own + QStringLiteral("\u2026\u2026"), Qt::ElideRight, width);
    }
    for (const QString &l : out.lines)
        out.width = std::max(out.width, fm.horizontalAdvance(l));
    return out;
}

void TextLines::paint(QPainter &p, const QRectF &rect, Qt::Alignment alignment) const
{
    double y = rect.top();
    for (const QString &l : lines) {
        p.drawText(QRectF(rect.left(), y, rect.width(), lineHeight),
                   (alignment & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter | Qt::TextSingleLine, l);
        y += lineHeight;
    }
}
