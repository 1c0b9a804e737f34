#include "ui/HexColor.h"

#include <QTextBoundaryFinder>

namespace {

// Tab and the Unicode space separators; line breaks are deliberately kept,
// so a colour text with a line break in front of it stays invalid.
bool isTrimmed(QChar c)
{
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

// Length as the user sees it: a digit with a combining mark is one character.
int graphemeCount(QStringView s)
{
    const QString copy = s.toString();
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, copy);
    int count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

} // namespace

std::optional<QColor> colorFromHex(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isTrimmed(text.at(begin)))
        ++begin;
    while (end > begin && isTrimmed(text.at(end - 1)))
        --end;
    QStringView s = QStringView(text).sliced(begin, end - begin);
    if (s.startsWith(u'#'))
        s = s.sliced(1);
    if (graphemeCount(s) != 6)
        return std::nullopt;

    bool negative = false;
    if (s.front() == u'+') {
        s = s.sliced(1);
    } else if (s.front() == u'-') {
        negative = true;
        s = s.sliced(1);
    }
    if (s.isEmpty())
        return std::nullopt;
    quint32 value = 0;
    for (QChar c : s) {
        const int d = hexDigit(c);
        if (d < 0)
            return std::nullopt;
        value = value * 16 + quint32(d); // at most six digits: no overflow
    }
    // An unsigned number takes a minus sign only in front of zero.
    if (negative && value != 0)
        return std::nullopt;
    return QColor::fromRgb(int((value >> 16) & 0xFF), int((value >> 8) & 0xFF), int(value & 0xFF));
}
