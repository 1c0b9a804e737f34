#include "ui/FocusRing.h"

#include "ui/Shapes.h"
#include "ui/Theme.h"

#include <QEvent>
#include <QPainter>

namespace {
// Waits for the control's first parent, then makes the ring and goes.
class PendingRing : public QObject {
public:
    PendingRing(QWidget *target, double radius) : QObject(target), m_target(target), m_radius(radius)
    {
        target->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_target && event->type() == QEvent::ParentChange && m_target->parentWidget()) {
            // Not from inside the target's own filter pass: the ring installs a filter too.
            m_target->removeEventFilter(this);
            QMetaObject::invokeMethod(this, [this] {
                if (m_target->parentWidget())
                    new FocusRing(m_target, m_radius);
                deleteLater();
            }, Qt::QueuedConnection);
        }
        return false;
    }

private:
    QWidget *m_target;
    double m_radius;
};
} // namespace

void attachFocusRing(QWidget *target, double radius)
{
    if (target->parentWidget())
        new FocusRing(target, radius);
    else
        new PendingRing(target, radius);
}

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
