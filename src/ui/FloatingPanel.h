#pragma once
// The base of the app's floating panels: a frameless, stay-on-top tool
// window that never takes the keyboard focus, so a click on one of its
// controls acts at once while another application keeps the focus.
//
// With `movableByBackground` on, pressing anywhere in the content and
// dragging moves the window (the window manager's move, or by hand where the
// manager offers none); the controls inside still see every press, move and
// release. A click without movement never moves it.
#include <QPoint>
#include <QWidget>

#include <optional>

class FloatingPanel : public QWidget {
    Q_OBJECT
public:
    explicit FloatingPanel(QWidget *parent = nullptr);

    bool movableByBackground() const { return m_movableByBackground; }
    void setMovableByBackground(bool movable) { m_movableByBackground = movable; }

    // A press that may still become a window drag (test hook).
    bool hasPendingDrag() const { return m_pendingPress.has_value(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void childEvent(QChildEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void pressed(const QPoint &globalPos);
    void dragged(const QPoint &globalPos);
    void released();
    void watchChildren(QObject *object);

    bool m_movableByBackground = false;
    std::optional<QPoint> m_pendingPress;      // global position of the press
    std::optional<QPoint> m_manualGrabOffset;  // set while we move the window ourselves
};
