#pragma once
// The panel's text views: FocusTextView takes the keyboard once it is shown
// and closes its result panel on Esc; SelectableTextView wraps one, shows a
// text and reports every edit. Both hold plain text only: recognised text and
// translations are never read as markup.
#include <QPlainTextEdit>
#include <QWidget>

#include <functional>

class FocusTextView : public QPlainTextEdit
{
    Q_OBJECT
public:
    explicit FocusTextView(QWidget *parent = nullptr);

    // Take the focus the first time the view is shown (once per view).
    bool wantsAutoFocus = false;

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
};

class SelectableTextView : public QWidget
{
    Q_OBJECT
public:
    // Without `onEdit` the text is read-only (still selectable).
    SelectableTextView(const QString &text, bool autoFocus, std::function<void(const QString &)> onEdit,
                       QWidget *parent = nullptr);

    // Shows `text`, unless the view already holds it or an input method is
    // composing: typing and composing are never interrupted.
    void setText(const QString &text);
    QString text() const;
    FocusTextView *textView() const { return m_view; }

private:
    FocusTextView *m_view;
    std::function<void(const QString &)> m_onEdit;
};
