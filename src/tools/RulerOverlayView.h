#pragma once
// The ruler's view over one display: the frozen image at one image pixel per
// device pixel, the measurement graphics, and the hint line. Hover snaps,
// a drag of at least 2 pt measures. Esc, Ctrl+C and the right button go to
// the handlers the controller installs while the ruler is shown.
#include <QPointF>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class RulerModel;

class RulerOverlayView : public QWidget {
    Q_OBJECT
public:
    explicit RulerOverlayView(RulerModel *model, QWidget *parent = nullptr);

    // The controller's monitors: the key handler answers true when it took
    // the key; the right-click handler always takes the click.
    std::function<bool(QKeyEvent *)> keyMonitor;
    std::function<void()> rightClickMonitor;

    static QString hintText();
    // Where a label of size `size` centred on `centre` goes: 8 pt inside a
    // display of `bounds`, the right or bottom bound winning when it cannot.
    static QRectF labelRect(QPointF centre, QSizeF size, QSizeF bounds);
    // The text box of a reading (system monospaced font at 10 pt, measured
    // within 400 × 40).
    static QSizeF readingSize(const QString &reading);

    static constexpr double minimumDrag = 2;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void drawReadingLabel(QPainter &p, const QString &reading, QPointF centre) const;
    void hoverAt(QPointF p);

    QPointer<RulerModel> m_model;
    std::optional<QPointF> m_press;
    bool m_dragging = false;
};
