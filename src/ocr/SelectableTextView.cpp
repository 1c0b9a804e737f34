#include "ocr/SelectableTextView.h"

#include "ocr/AIKeyablePanel.h"
#include "ui/Theme.h"

#include <QKeyEvent>
#include <QPointer>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>
#include <QVBoxLayout>

FocusTextView::FocusTextView(QWidget *parent) : QPlainTextEdit(parent)
{
    setFrameShape(QFrame::NoFrame);
    setBackgroundVisible(false);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFont(Theme::font(13));
    QPalette pal = palette();
    pal.setColor(QPalette::Base, Qt::transparent);
    pal.setColor(QPalette::Text, Theme::text.resolve(Appearance::dark));
    QColor selection = Theme::accent.resolve(Appearance::dark);
    selection.setAlphaF(0.4f);
    pal.setColor(QPalette::Highlight, selection);
    pal.setColor(QPalette::HighlightedText, Theme::text.resolve(Appearance::dark));
    setPalette(pal);
    setViewportMargins(6, 8, 6, 8);
    document()->setDocumentMargin(0);
}

void FocusTextView::showEvent(QShowEvent *event)
{
    QPlainTextEdit::showEvent(event);
    if (!wantsAutoFocus || !window())
        return;
    wantsAutoFocus = false;
    // After this round of the event loop, once the window can take the focus.
    QPointer<FocusTextView> weak(this);
    QTimer::singleShot(0, this, [weak] {
        if (!weak)
            return;
        weak->activateWindow();
        weak->setFocus(Qt::OtherFocusReason);
    });
}

void FocusTextView::keyPressEvent(QKeyEvent *event)
{
    auto *panel = qobject_cast<AIKeyablePanel *>(window());
    if (event->key() == Qt::Key_Escape) {
        // Esc ends the panel, never just the text view.
        if (panel && panel->onDismissRequest)
            panel->onDismissRequest();
        event->accept();
        return;
    }
    if (panel && panel->performKeyEquivalent(event)) {
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

SelectableTextView::SelectableTextView(const QString &text, bool autoFocus, std::function<void(const QString &)> onEdit,
                                       QWidget *parent)
    : QWidget(parent), m_view(new FocusTextView(this)), m_onEdit(std::move(onEdit))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    m_view->setReadOnly(!m_onEdit);
    m_view->setTextInteractionFlags(m_onEdit ? Qt::TextEditorInteraction
                                             : Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_view->setAccessibleName(m_onEdit ? QStringLiteral("识别原文") : QStringLiteral("译文"));
    m_view->wantsAutoFocus = autoFocus;
    m_view->setPlainText(text);
    connect(m_view, &QPlainTextEdit::textChanged, this, [this] {
        if (m_onEdit)
            m_onEdit(m_view->toPlainText());
    });
}

QString SelectableTextView::text() const
{
    return m_view->toPlainText();
}

void SelectableTextView::setText(const QString &text)
{
    QTextLayout *layout = m_view->textCursor().block().layout();
    const bool composing = layout && !layout->preeditAreaText().isEmpty();
    if (composing || m_view->toPlainText() == text)
        return;
    m_view->setPlainText(text);
}
