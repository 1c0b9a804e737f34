#pragma once
// Text of the template frame and of watermarks: one layout both measures and
// draws, so what was measured is what is drawn.
#include <QColor>
#include <QFont>
#include <QPointF>
#include <QString>
#include <memory>

class QPainter;
class QTextLayout;

class DecorText {
public:
    // Word-wrapped within `width` (a long word breaks where it must); a
    // negative width never wraps. Line breaks in the text are kept.
    DecorText(const QString &text, const QFont &font, double width = -1);
    ~DecorText();
    DecorText(DecorText &&) noexcept;
    DecorText &operator=(DecorText &&) noexcept;

    bool isEmpty() const { return m_empty; }
    // Height of all lines, unrounded; 0 for an empty text.
    double height() const { return m_height; }
    // Width of the widest line; 0 for an empty text.
    double naturalWidth() const { return m_width; }

    // Draws the lines with `topLeft` as the top-left corner of the first line box.
    void draw(QPainter &p, const QPointF &topLeft, const QColor &color) const;

private:
    std::unique_ptr<QTextLayout> m_layout;
    bool m_empty = true;
    double m_height = 0;
    double m_width = 0;
};

// The font of the frame's texts and watermarks: `points` × scale output
// pixels, kept in a range a font engine can take.
QFont decorFont(double pixels, QFont::Weight weight);
