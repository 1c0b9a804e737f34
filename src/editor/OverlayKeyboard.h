#pragma once
// The keys and the scroll wheel of a running selection session, watched by an
// application event filter installed for the session and removed with it.
// Inside the overlay Ctrl is the command modifier (Ctrl+Z, Ctrl+C) and Alt
// turns the scroll wheel into the width control.
#include <QObject>
#include <QPointer>

class QKeyEvent;
class QWheelEvent;
class SelectionOverlayController;

class OverlayKeyboard : public QObject {
    Q_OBJECT
public:
    explicit OverlayKeyboard(SelectionOverlayController *controller);
    ~OverlayKeyboard() override;

    // Each answers whether the event was used up (it then reaches no window).
    bool handleKeyDown(QKeyEvent *event);
    bool handleKeyUp(QKeyEvent *event);
    bool handleScrollWheel(QWheelEvent *event);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool handleLetterOrDigit(QKeyEvent *event);
    bool focusedTextInput() const;

    QPointer<SelectionOverlayController> m_controller;
    bool m_composing = false;   // an input method holds uncommitted text
};
