#include "ui/FocusRing.h"

#include "ui/Shapes.h"
#include "ui/Theme.h"

#include <QEvent>
#include <QPainter>

FocusRing::FocusRing(QWidget *target, double radius)
    : QWidget(target->parentWidget()), m_target(target), m_radius(radius)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    hide();
    target->installEventFilter(this);
    sync();
}

bool FocusRing::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_target) {
        switch (event->type()) {
        case QEvent::FocusIn:
        case QEvent::FocusOut:
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::ZOrderChange:
            sync();
            break;
        case QEvent::ParentChange:
            setParent(m_target->parentWidget());
            sync();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void FocusRing::sync()
{
    if (!m_target || !parentWidget() || m_target->parentWidget() != parentWidget()) {
        hide();
        return;
    }
    setGeometry(m_target->geometry().adjusted(-kOutset, -kOutset, kOutset, kOutset));
    const bool show = m_target->hasFocus() && m_target->isVisibleTo(parentWidget());
    if (show) {
        // Above the control; re-raising on every change keeps it above
        // siblings added later too.
        raise();
        if (!isVisible())
            QWidget::show();
        update();
    } else if (isVisible()) {
        hide();
    }
}

void FocusRing::paintEvent(QPaintEvent *)
{
    if (!m_target)
        return;
    QPainter p(this);
    strokeInside(p, QRectF(rect()), m_radius + 2, Theme::accent.resolve(m_target), kLineWidth);
}
