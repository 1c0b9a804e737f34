#pragma once
// Wrapping of a text into lines of a given width, with a limit on the number
// of lines: the last line allowed ends in an ellipsis when text is left over.
#include <QFont>
#include <QStringList>

class QPainter;
class QRectF;

struct TextLines {
    QStringList lines;
    double lineHeight = 0;  // distance from one line to the next
    double width = 0;       // widest line
    bool truncated = false;

    double height() const { return lines.size() * lineHeight; }

    // `maxLines` 0: no limit. `width` <= 0: no wrapping (explicit line breaks only).
    static TextLines layout(const QString &text, const QFont &font, double width, int maxLines = 0);
    // Draws the lines from the top of `rect`, each aligned by `alignment`
    // (left, centre or right).
    void paint(QPainter &p, const QRectF &rect, Qt::Alignment alignment) const;
};
