#include "recording/RecordingSessionManager.h"

#include "core/Log.h"

RecordingSessionManager &RecordingSessionManager::shared()
{
    static RecordingSessionManager *instance = new RecordingSessionManager; // lives until exit
    return *instance;
}

void RecordingSessionManager::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    if (onStateChange)
        onStateChange(active);
    emit activeChanged(active);
}

QCoro::Task<void> RecordingSessionManager::stop()
{
    if (!m_active)
        co_return;
    setActive(false);
    co_return;
}
