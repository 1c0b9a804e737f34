#include "recording/SessionRecorder.h"

namespace {
class ScreenSessionRecorder final : public SessionRecorder
{
public:
    explicit ScreenSessionRecorder(const ScreenRecorder::Configuration &configuration) : m_recorder(configuration) {}

    QCoro::Task<Expected<void, RecorderError>> start() override
    {
        QCoro::Task<Expected<void, RecorderError>> started = m_recorder.start();
        co_return co_await started;
    }
    void pause() override { m_recorder.pause(); }
    void resume() override { m_recorder.resume(); }
    QCoro::Task<Expected<QString, RecorderError>> stop(std::chrono::milliseconds deadline) override
    {
        QCoro::Task<Expected<QString, RecorderError>> stopped = m_recorder.stop(deadline);
        co_return co_await stopped;
    }
    void cancel() override { m_recorder.cancel(); }

private:
    ScreenRecorder m_recorder;
};
} // namespace

std::unique_ptr<SessionRecorder> makeScreenRecorder(const ScreenRecorder::Configuration &configuration)
{
    return std::make_unique<ScreenSessionRecorder>(configuration);
}
