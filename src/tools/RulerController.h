#pragma once
// The ruler: over a frozen picture of one display, drag to measure the pixel
// distance and angle between two points. Esc or a right click closes it.
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QScreen>
#include <QWidget>

class RulerController : public QObject
{
    Q_OBJECT
public:
    static RulerController &shared();

    // Shows the ruler over `screen` with its frozen picture.
    void present(const QImage &image, QScreen *screen);
    bool isPresented() const { return !m_window.isNull(); }
    QWidget *window() const { return m_window; }

private:
    RulerController() = default;
    QPointer<QWidget> m_window;
};
