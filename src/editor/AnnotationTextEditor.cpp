#include "editor/AnnotationTextEditor.h"

#include "editor/AnnotationPalette.h"
#include "editor/AnnotationText.h"
#include "ui/Shapes.h"
#include "ui/Theme.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>
#include <algorithm>
#include <cmath>

namespace {

QFont styleFont(const AnnotationStyle &style)
{
    return AnnotationText::font(style.fontSize, style.textMediumWeight);
}

// The same face for the on-screen widget, sized in its logical pixels (the
// layout font is sized for a 72-dpi reference device).
QFont widgetFont(const AnnotationStyle &style, const QWidget *widget)
{
    QFont f = styleFont(style);
    const double dpi = widget ? widget->logicalDpiY() : 96;
    f.setPointSizeF(std::max(style.fontSize, 1.0) * 72.0 / (dpi > 0 ? dpi : 96));
    return f;
}

} // namespace

double editorWidth(const QString &text, const AnnotationStyle &style, double maxWidth)
{
    const QFont f = styleFont(style);
    double widest = 0;
    for (const QString &line : text.split(QLatin1Char('\n')))
        widest = std::max(widest, AnnotationText::lineWidth(line, f));
    return std::min(maxWidth, std::max(80.0, widest + 11.2));
}

QRectF editorTextRect(QPointF origin, const QString &text, const AnnotationStyle &style, double maxWidth)
{
    const double w = editorWidth(text, style, maxWidth);
    const double h = AnnotationText::measure(text.isEmpty() ? QStringLiteral(" ") : text, styleFont(style), w).height() + 2.8;
    return QRectF(origin, QSizeF(w, h));
}

QRectF editorBox(QPointF origin, const QString &text, const AnnotationStyle &style, double maxWidth)
{
    return editorTextRect(origin, text, style, maxWidth).adjusted(-5, -2, 5, 2);
}

// ---------------------------------------------------------------------------

AnnotationTextEditor::AnnotationTextEditor(std::function<QString()> text, std::function<void(const QString &)> setText,
                                           QWidget *parent)
    : QPlainTextEdit(parent), m_text(std::move(text)), m_setText(std::move(setText))
{
    setFrameShape(QFrame::NoFrame);
    setAttribute(Qt::WA_TranslucentBackground);
    viewport()->setAutoFillBackground(false);
    setBackgroundVisible(false);
    QPalette pal = palette();
    pal.setColor(QPalette::Base, Qt::transparent);
    setPalette(pal);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setUndoRedoEnabled(true);
    setContentsMargins(0, 0, 0, 0);
    setViewportMargins(0, 0, 0, 0);
    document()->setDocumentMargin(0);
    connect(this, &QPlainTextEdit::textChanged, this, &AnnotationTextEditor::typed);
}

void AnnotationTextEditor::inputMethodEvent(QInputMethodEvent *event)
{
    m_composing = !event->preeditString().isEmpty();
    QPlainTextEdit::inputMethodEvent(event);
    // The commit arrives with an empty preedit: write what was composed.
    if (!m_composing)
        typed();
}

void AnnotationTextEditor::typed()
{
    if (m_refreshing || m_composing || !m_setText)
        return;
    const QString t = toPlainText();
    if (m_text && m_text() == t)
        return;
    m_setText(t);
}

void AnnotationTextEditor::refresh(const QFont &font, const QColor &color)
{
    if (m_composing)
        return;
    m_refreshing = true;
    const QString wanted = m_text ? m_text() : QString();
    if (toPlainText() != wanted) {
        // A line break added from the keyboard handling, or a new session.
        setPlainText(wanted);
        moveCursor(QTextCursor::End);
    }
    if (this->font() != font)
        setFont(font);
    QPalette pal = palette();
    if (pal.color(QPalette::Text) != color) {
        pal.setColor(QPalette::Text, color);
        setPalette(pal);
    }
    // The caret takes the text colour through the palette's Text role.
    m_refreshing = false;
}

// ---------------------------------------------------------------------------

TextEditorLayer::TextEditorLayer(std::function<QString()> text, std::function<void(const QString &)> setText,
                                 QWidget *parent)
    : QWidget(parent), m_editor(new AnnotationTextEditor(std::move(text), std::move(setText), this))
{
    setAttribute(Qt::WA_TranslucentBackground);
    hide();
}

void TextEditorLayer::showSession(QPointF origin, const QString &text, const AnnotationStyle &style, double maxWidth)
{
    m_style = style;
    const QRectF box = editorBox(origin, text, style, maxWidth);
    setGeometry(box.toAlignedRect());
    // The text area sits 5 in and 2 down, so the first glyph starts at the origin.
    const QRectF textRect = editorTextRect(origin, text, style, maxWidth).translated(-geometry().topLeft());
    m_editor->setGeometry(textRect.toAlignedRect());
    m_editor->refresh(widgetFont(style, this), annotationColor(style.colorIndex));
    if (!m_open) {
        m_open = true;
        show();
        raise();
        // Typing goes to the editor at once, after the window has settled.
        QTimer::singleShot(0, m_editor, [e = m_editor] {
            e->activateWindow();
            e->setFocus(Qt::OtherFocusReason);
        });
    }
    update();
}

void TextEditorLayer::hideSession()
{
    if (!m_open)
        return;
    m_open = false;
    hide();
    // Whether or not the window is active just now: the keys go back to the overlay.
    if (m_editor->hasFocus() || QApplication::focusWidget() == m_editor)
        m_editor->clearFocus();
}

void TextEditorLayer::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    QColor fill = m_style.textBackground ? annotationBackdrop() : Theme::surface.resolve(Appearance::dark);
    fill.setAlphaF(m_style.textBackground ? 0.72f : 0.12f);
    p.fillPath(continuousRoundedRect(r, 4), fill);
    strokeInside(p, r, 4, Theme::accent.resolve(Appearance::dark), 1);
}
