#include "decor/CoalescedSave.h"

#include <QCoreApplication>

CoalescedSave::CoalescedSave(std::function<void()> write, QObject *parent) : QObject(parent), m_write(std::move(write))
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(kIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &CoalescedSave::flush);
    if (QCoreApplication::instance())
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, &CoalescedSave::flush);
}

CoalescedSave::~CoalescedSave()
{
    flush();
}

void CoalescedSave::schedule()
{
    m_pending = true;
    if (!m_timer.isActive())
        m_timer.start();
}

void CoalescedSave::flush()
{
    m_timer.stop();
    if (!m_pending)
        return;
    m_pending = false;
    if (m_write)
        m_write();
}

void CoalescedSave::cancel()
{
    m_timer.stop();
    m_pending = false;
}
