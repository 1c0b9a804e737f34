#pragma once
// The recorder as the recording session sees it, so the session's phases can
// be driven by a fake in tests; `makeScreenRecorder` gives the real one.
#include "recording/ScreenRecorder.h"

#include <chrono>
#include <memory>

class SessionRecorder
{
public:
    virtual ~SessionRecorder() = default;
    virtual QCoro::Task<Expected<void, RecorderError>> start() = 0;
    virtual void pause() = 0;
    virtual void resume() = 0;
    // The finished file's path. A negative deadline waits as long as it takes.
    virtual QCoro::Task<Expected<QString, RecorderError>> stop(std::chrono::milliseconds deadline) = 0;
    // Ends capture and removes the file being written (also its ".part").
    virtual void cancel() = 0;
};

std::unique_ptr<SessionRecorder> makeScreenRecorder(const ScreenRecorder::Configuration &configuration);
