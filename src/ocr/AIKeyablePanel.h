#pragma once
// The result panel's window: a frameless tool window that stays on top,
// takes the keyboard, moves when its background is dragged and closes on Esc
// or on a click anywhere outside it.
//
// Clicks outside are seen by two monitors: one on this application's own
// events (a click into another window of ours) and one on the whole desktop
// (GlobalInputMonitor, a click into another application).
#include <QWidget>

#include <functional>

class QKeyEvent;

class AIKeyablePanel : public QWidget
{
    Q_OBJECT
public:
    explicit AIKeyablePanel(QWidget *parent = nullptr);
    ~AIKeyablePanel() override;

    // Called to close this panel (Esc, click outside, the close button, Esc
    // in the source text view); nothing happens while it is unset.
    std::function<void()> onDismissRequest;

    void installClickMonitors();
    void removeMonitors();
    // Whether a monitor is installed; for tests.
    bool hasMonitors() const { return m_globalToken != 0 || m_localInstalled; }

    // The panel's own shortcuts, tried before the focused control sees a key:
    // with exactly Ctrl held, A selects all and C copies in the focused text
    // view. Returns whether the key was handled.
    bool performKeyEquivalent(QKeyEvent *event);

    // The transparent margin around the card (where a compositor blends the
    // window and the card's shadow is drawn there): it takes no input, so a
    // press there reaches the window below and counts as outside.
    void setCardMargin(int margin);
    int cardMargin() const { return m_cardMargin; }
    // The card in Qt global coordinates.
    QRect cardGeometry() const;

    // Whether a press at `globalPos` (Qt global coordinates) lands on the card
    // of a result panel (this one or another), which never closes it.
    static bool isOnAnyPanel(const QPoint &globalPos);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void requestDismiss();
    void applyShape();
    int m_cardMargin = 0;
    int m_globalToken = 0;
    bool m_localInstalled = false;
};
