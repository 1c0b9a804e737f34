#include "recording/RecordingSessionManager.h"

#include "core/AppSettings.h"
#include "core/Log.h"
#include "core/ToastPresenter.h"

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

QCoro::Task<void> RecordingSessionManager::start(QScreen *screen, QRect region, RecordingSettings settings)
{
    Q_UNUSED(screen);
    Q_UNUSED(settings);
    if (m_active)
        co_return;
    // The recorder is not built for Linux yet: say so rather than pretend a
    // session started.
    qCInfo(lcCapture) << "Recording requested for" << region << "but recording is not available yet";
    ToastPresenter::shared().show(QStringLiteral("屏幕录制功能暂未开放"), QStringLiteral("exclamationmark.triangle.fill"));
    co_return;
}
