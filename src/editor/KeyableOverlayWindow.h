#pragma once
// A borderless window over a whole display that takes the keyboard. It is
// override-redirect (unmanaged: above panels and on every desktop), so no
// window manager gives it the focus; makeKeyAndOrderFront() grabs the
// keyboard for it instead. Used by the selection overlay and the ruler.
#include <QPointer>
#include <QWidget>

class KeyableOverlayWindow : public QWidget {
    Q_OBJECT
public:
    // `geometry` in Qt global coordinates (the display's geometry).
    explicit KeyableOverlayWindow(const QRect &geometry, QWidget *parent = nullptr);
    ~KeyableOverlayWindow() override;

    // The view that fills the window (owned by it).
    void setContentView(QWidget *view);
    QWidget *contentView() const { return m_content; }

    // Shows the window without taking the keyboard.
    void orderFront();
    // Shows it and gives it the keyboard (grab + input focus). False when the
    // X server refused the grab; the window still shows.
    bool makeKeyAndOrderFront();
    // Hides it and gives the keyboard back if it held it.
    void orderOut();
    // For a hidden window kept for the next session: lets go of its
    // screen-sized backing store (made again when it is next shown); the X
    // window itself stays.
    void releaseSurface();
    // Whether the backing store is there at the window's size, pages and all,
    // from an earlier session: then our own first paint is quick.
    bool hasWarmSurface() const;
    // For a shown window whose backing store is not warm: makes it at the
    // window's size now and every page of it present in one go, faster than
    // the first paint faulting them in one by one.
    void prepareSurface();
    bool isKeyWindow() const { return m_keyboardGrabbed; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QPointer<QWidget> m_content;
    bool m_keyboardGrabbed = false;
};
