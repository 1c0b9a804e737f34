#include "ui/FloatingPanel.h"

#include <QChildEvent>
#include <QMouseEvent>
#include <QWindow>

FloatingPanel::FloatingPanel(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
}

void FloatingPanel::childEvent(QChildEvent *event)
{
    QWidget::childEvent(event);
    if (event->added())
        watchChildren(event->child());
}

void FloatingPanel::watchChildren(QObject *object)
{
    // The controls consume their presses; watching them lets a drag that
    // starts on a control still move a movable window.
    if (!object->isWidgetType())
        return;
    object->installEventFilter(this);
    for (QObject *child : object->children())
        watchChildren(child);
}

bool FloatingPanel::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::ChildAdded:
        watchChildren(static_cast<QChildEvent *>(event)->child());
        break;
    case QEvent::MouseButtonPress: {
        auto *e = static_cast<QMouseEvent *>(event);
        if (e->button() == Qt::LeftButton)
            pressed(e->globalPosition().toPoint());
        break;
    }
    case QEvent::MouseMove: dragged(static_cast<QMouseEvent *>(event)->globalPosition().toPoint()); break;
    case QEvent::MouseButtonRelease: released(); break;
    default: break;
    }
    return QWidget::eventFilter(watched, event);
}

void FloatingPanel::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        pressed(event->globalPosition().toPoint());
    QWidget::mousePressEvent(event);
}

void FloatingPanel::mouseMoveEvent(QMouseEvent *event)
{
    dragged(event->globalPosition().toPoint());
    QWidget::mouseMoveEvent(event);
}

void FloatingPanel::mouseReleaseEvent(QMouseEvent *event)
{
    released();
    QWidget::mouseReleaseEvent(event);
}

void FloatingPanel::pressed(const QPoint &globalPos)
{
    m_manualGrabOffset.reset();
    if (m_movableByBackground)
        m_pendingPress = globalPos;
    else
        m_pendingPress.reset();
}

void FloatingPanel::dragged(const QPoint &globalPos)
{
    if (m_manualGrabOffset) {
        move(globalPos - *m_manualGrabOffset);
        return;
    }
    if (!m_pendingPress)
        return;
    const QPoint press = *m_pendingPress;
    m_pendingPress.reset();
    // One window drag per press, from the first movement on.
    QWindow *handle = window()->windowHandle();
    if (!handle || !handle->startSystemMove()) {
        m_manualGrabOffset = press - frameGeometry().topLeft();
        move(globalPos - *m_manualGrabOffset);
    }
}

void FloatingPanel::released()
{
    m_pendingPress.reset();
    m_manualGrabOffset.reset();
}
