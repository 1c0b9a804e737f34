#pragma once
// What a self-test of the developer harness may drive: the application's
// managers, handed over by AppState when it starts the harness. The harness
// library sits below the app, so the app-level actions come as functions.
#include "settings/SettingsSection.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

class AIResultWindowManager;
class AIService;
class HistoryStore;
class PinWindowManager;
class RecordingSessionManager;
class RulerController;
class ScreenshotManager;
class SettingsManager;
class TemplateManager;
class WatermarkManager;

struct HarnessContext {
    // The application state; a self-test that finds it gone stops.
    QPointer<QObject> app;
    SettingsManager *settings = nullptr;
    ScreenshotManager *screenshots = nullptr;
    HistoryStore *history = nullptr;
    TemplateManager *templates = nullptr;
    WatermarkManager *watermarks = nullptr;
    AIService *ai = nullptr;
    PinWindowManager *pins = nullptr;
    RulerController *ruler = nullptr;
    RecordingSessionManager *recording = nullptr;
    AIResultWindowManager *resultPanel = nullptr;
    // The capture hot key's task (permission, recording refusal, every
    // display frozen, the overlay); returns at once.
    std::function<void()> captureTask;
    // The settings window, at a section or none.
    std::function<void(std::optional<SettingsSection>)> openSettings;

    bool alive() const { return !app.isNull(); }
};
