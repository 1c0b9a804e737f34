#pragma once
// The in-place text editor: a frameless, transparent text view floating over
// the overlay where the text will be drawn, in the text's own font and colour,
// on a small plate. It writes what is typed into the session's text and
// follows the session, but never while an input method is composing.
#include "core/AnnotationStyle.h"

#include <QPlainTextEdit>
#include <QPointF>
#include <QRectF>
#include <QWidget>
#include <functional>

// Width of the editor for `text`: its widest line plus 11.2, at least 80, at most maxWidth.
double editorWidth(const QString &text, const AnnotationStyle &style, double maxWidth);
// The editor's text area (top-left at the text's origin) and the padded box
// around it, origin - (5, 2), size (w + 10, h + 4); a click inside the box keeps it open.
QRectF editorTextRect(QPointF origin, const QString &text, const AnnotationStyle &style, double maxWidth);
QRectF editorBox(QPointF origin, const QString &text, const AnnotationStyle &style, double maxWidth);

class AnnotationTextEditor : public QPlainTextEdit {
    Q_OBJECT
public:
    // `text` reads the session's text (empty without a session); `setText`
    // writes into the session while one is open.
    AnnotationTextEditor(std::function<QString()> text, std::function<void(const QString &)> setText,
                         QWidget *parent = nullptr);

    // True while an input method has uncommitted (marked) text.
    bool isComposing() const { return m_composing; }
    // Takes the session's text, font and colour, unless an input method is composing.
    void refresh(const QFont &font, const QColor &color);

protected:
    void inputMethodEvent(QInputMethodEvent *event) override;

private:
    void typed();
    std::function<QString()> m_text;
    std::function<void(const QString &)> m_setText;
    bool m_composing = false;
    bool m_refreshing = false;
};

// The editor on its plate, placed over the session's origin.
class TextEditorLayer : public QWidget {
    Q_OBJECT
public:
    TextEditorLayer(std::function<QString()> text, std::function<void(const QString &)> setText,
                    QWidget *parent = nullptr);
    AnnotationTextEditor *editor() const { return m_editor; }

    // Shows the layer for a session (origin, text, style, width); hides it for none.
    void showSession(QPointF origin, const QString &text, const AnnotationStyle &style, double maxWidth);
    void hideSession();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    AnnotationTextEditor *m_editor;
    AnnotationStyle m_style;
    bool m_open = false;
};
