#pragma once
// The one screen-recording coordinator of the process. Every capture entry reads
// isActive() as its recording guard; AppState follows the session through
// onStateChange.
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QScreen>
#include <QCoro/QCoroTask>
#include <functional>

struct RecordingSettings; // the "recording" section of the settings (core)

class RecordingSessionManager : public QObject
{
    Q_OBJECT
public:
    static RecordingSessionManager &shared();

    // True from the start of a session until it is stopped, cancelled or fails.
    bool isActive() const { return m_active; }

    // Called on the GUI thread with true when a session starts and false when it
    // ends. Set once by AppState.
    std::function<void(bool)> onStateChange;

    // Ends the running session (saving its file); does nothing when none runs.
    QCoro::Task<void> stop();

    // Records `region` of `screen` with a copy of the recording settings.
    // Returns at once when a session is already active.
    QCoro::Task<void> start(QScreen *screen, QRect region, RecordingSettings settings);

signals:
    void activeChanged(bool active);

protected:
    RecordingSessionManager() = default;
    void setActive(bool active);

private:
    bool m_active = false;
};
