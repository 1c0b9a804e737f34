#pragma once
// One pinned image in a floating window of its own: a frameless, on-top tool
// window on every desktop, shown without taking the focus (the window manager
// focuses it on a click, after which Esc, Ctrl+C and the digits work). The
// wheel zooms it about its centre, Alt+wheel fades the image; it copies,
// saves, closes, and can let the mouse through to the windows below.
#include "tools/PinState.h"

#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QTimer>
#include <QWidget>

#include <functional>

class PinContentView;
class QWheelEvent;

class PinPanel : public QWidget {
    Q_OBJECT
public:
    // Builds the window at `frame` (global, logical pixels) without showing
    // it. `onClose` runs whenever the user closes the pin.
    PinPanel(const QImage &image, const QRectF &frame, std::function<void(PinPanel *)> onClose);
    ~PinPanel() override;

    const QImage &image() const { return m_image; }
    QSizeF baseSize() const { return m_baseSize; }
    double zoom() const { return m_zoom; }
    PinState &state() { return m_state; }
    const PinState &state() const { return m_state; }
    PinContentView *contentView() const { return m_content; }
    // The frame the pin keeps (exact, before rounding to whole pixels).
    QRectF frame() const { return m_frame; }

    // Shows the window in front without activating it.
    void orderFrontRegardless();

    // The user actions.
    void copyImage();
    void saveImage();
    void toggleClickThrough();
    void closePin();

    // Holding Alt over a click-through pin makes it take the mouse again.
    void setTemporarilySolid(bool solid);
    // Whether the window lets the mouse through now.
    bool ignoresMouseEvents() const;

    // Holds the pointer (an active grab on this window) while Alt is held
    // over the pin: a window manager's Alt+button and Alt+wheel bindings on
    // the pin's frame are passive grabs, which cannot fire while a client
    // holds the pointer, so the wheel, clicks and drags reach the pin.
    bool holdPointer();
    void releasePointer();
    bool holdsPointer() const { return m_holdsPointer; }

    // The wheel: zoom, or with Alt the image's opacity. Public for the
    // harness, which feeds synthetic events.
    void scrollWheel(QWheelEvent *event);
    // A key on the focused pin; false when the key is not the pin's.
    bool handleKey(QKeyEvent *event);

protected:
    void hideEvent(QHideEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void moveEvent(QMoveEvent *event) override;

private:
    void setIgnoresMouseEvents(bool ignore);
    void applyFrame(const QRectF &frame);
    double displayScale() const;

    QImage m_image;
    QSizeF m_baseSize;
    double m_zoom = 1.0;
    PinState m_state;
    std::function<void(PinPanel *)> m_onClose;
    PinContentView *m_content = nullptr;
    QRectF m_frame;
    bool m_ignoresMouse = false;
    bool m_translucent = false;
    bool m_holdsPointer = false;
    QTimer m_settle; // ends fast scaling once the wheel stops
};
