#include "app/LastWindowQuit.h"

#include "core/AppWindows.h"
#include "core/Log.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

LastWindowQuit::LastWindowQuit(Hooks hooks, QObject *parent) : QObject(parent), m_hooks(std::move(hooks))
{
    qApp->installEventFilter(this);
}

LastWindowQuit::~LastWindowQuit()
{
    qApp->removeEventFilter(this);
}

bool LastWindowQuit::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Hide && watched->isWidgetType() &&
        AppWindows::isAppWindow(static_cast<QWidget *>(watched))) {
        // After the hide has settled (a window closing may be replaced by the
        // next page at once).
        QTimer::singleShot(0, this, &LastWindowQuit::check);
    }
    return false;
}

void LastWindowQuit::check()
{
    if (m_quit || AppWindows::anyVisible() || !m_hooks.keepRunning || m_hooks.keepRunning()) {
        m_pending = false;
        return;
    }
    if (m_hooks.writesInFlight && m_hooks.writesInFlight() > 0) {
        if (!m_pending)
            qCInfo(lcApp) << "Last window closed: quitting once the saves in flight are written";
        m_pending = true;
        return;
    }
    m_pending = false;
    m_quit = true;
    if (m_hooks.quit)
        m_hooks.quit();
}

void LastWindowQuit::writeFinished()
{
    if (m_pending)
        check();
}
