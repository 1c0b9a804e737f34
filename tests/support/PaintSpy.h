#pragma once
// Notes that a widget got a paint event (install it as an event filter).
#include <QEvent>
#include <QObject>

namespace testsupport {

class PaintSpy : public QObject {
public:
    bool painted = false;
    bool eventFilter(QObject *, QEvent *event) override
    {
        painted = painted || event->type() == QEvent::Paint;
        return false;
    }
};

} // namespace testsupport
