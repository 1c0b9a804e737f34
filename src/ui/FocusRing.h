#pragma once
// The accent ring around a control that holds the keyboard focus.
//
// The ring lies 2 to 4 pixels outside the control, which a widget cannot
// paint into, so it is a small sibling laid over the control's parent: it
// follows the control's geometry and focus and never takes the mouse.
#include <QPointer>
#include <QWidget>

// Gives `target` the ring now, or as soon as it gets a parent (a ring of a
// parentless control would be a window of its own).
void attachFocusRing(QWidget *target, double radius);

class FocusRing : public QWidget {
    Q_OBJECT
public:
    // `radius` is the corner radius of the control the ring surrounds.
    FocusRing(QWidget *target, double radius);

    static constexpr int kOutset = 4;
    static constexpr double kLineWidth = 2;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void sync();

    QPointer<QWidget> m_target;
    double m_radius;
};
