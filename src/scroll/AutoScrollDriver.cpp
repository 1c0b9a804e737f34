#include "scroll/AutoScrollDriver.h"

#include "core/Log.h"
#include "platform/XTestWheel.h"

#include <QCursor>
#include <QElapsedTimer>

AutoScrollDriver::Environment AutoScrollDriver::systemEnvironment()
{
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return Environment{[] { return clock.elapsed(); }, [] { return QCursor::pos(); },
                       [](QPoint p) { QCursor::setPos(p); }, [] { return XTestWheel::postWheelDown(); }};
}

AutoScrollDriver::AutoScrollDriver(const QRect &regionGlobal, Environment environment, QObject *parent)
    : QObject(parent), m_region(regionGlobal), m_env(std::move(environment))
{
    m_timer.setInterval(tickMs);
    connect(&m_timer, &QTimer::timeout, this, &AutoScrollDriver::tick);
}

void AutoScrollDriver::start()
{
    if (m_running)
        return;
    m_startedAt = m_lastGrowth = m_env.now();
    if (!m_region.contains(m_env.pointer()))
        m_env.movePointer(m_region.center());
    m_running = true;
    m_timer.start();
    qCInfo(lcCapture) << "Auto-scroll started";
}

void AutoScrollDriver::stop()
{
    m_running = false;
    m_timer.stop();
}

void AutoScrollDriver::noteGrowth()
{
    m_lastGrowth = m_env.now();
}

void AutoScrollDriver::tick()
{
    if (!m_running)
        return;
    if (!m_region.contains(m_env.pointer())) {
        stop();
        if (onTakeover)
            onTakeover();
        return;
    }
    const qint64 now = m_env.now();
    if (now - m_startedAt > bottomAfterMs && now - m_lastGrowth > bottomAfterMs) {
        stop();
        if (onBottom)
            onBottom();
        return;
    }
    if (m_env.postWheelDown())
        ++m_clicks;
}
