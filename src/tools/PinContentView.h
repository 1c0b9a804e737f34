#pragma once
// What fills a pin: the image at the pin's opacity, a border that shows hover
// and the Alt-hover state, the click-through badge, and while the pointer is
// over it an opacity bar and a close button; double-click closes, the context
// menu copies, saves, toggles click-through and closes. It holds no logic
// beyond its hover flag: every action is a callback of the panel.
#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <functional>

class PinState;
class ThemeSlider;
class QAbstractButton;

class PinContentView : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> onCopy;
        std::function<void()> onSave;
        std::function<void()> onToggleClickThrough;
        std::function<void()> onClose;
    };

    PinContentView(const QImage &image, PinState *state, Actions actions, QWidget *parent = nullptr);

    bool isHovered() const { return m_hovered; }
    // Enter and leave set this; shows or hides the bar and the button.
    void setHovered(bool hovered);
    // While the wheel turns the image is scaled fast; smooth again after.
    void setFastScaling(bool fast);
    // Whether the window blends with the desktop (compositor): the image is
    // then drawn over nothing, else over the raised surface.
    void setTranslucentWindow(bool translucent);

    // The opacity bar's text: opacity × 100 rounded, then "%".
    static QString opacityText(double opacity);
    // The menu's texts for a pin in this click-through state, in order.
    static QStringList contextMenuTexts(bool isClickThrough);

    QWidget *opacityBar() const { return m_bar; }
    ThemeSlider *opacitySlider() const { return m_slider; }
    QAbstractButton *closeButton() const { return m_close; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void layoutChrome();
    void syncFromState();
    QRectF imageRect() const;

    QImage m_image;
    QPixmap m_pixmap;
    QPointer<PinState> m_state;
    Actions m_actions;
    bool m_hovered = false;
    bool m_fast = false;
    bool m_translucent = false;
    QWidget *m_bar = nullptr;
    ThemeSlider *m_slider = nullptr;
    QAbstractButton *m_close = nullptr;
    std::optional<QPointF> m_pressGlobal;
    QPoint m_pressWindowPos;
    bool m_movingByHand = false;
};
