#pragma once
// The one dispatcher of the twelve HotkeyActions: logs the action and starts
// what it does. Capture actions run as tasks that check screen access, refuse
// while a recording runs and then open the overlay with their options; the
// other actions call their service directly.
//
// Everything the dispatcher reaches goes through Services, so that the table
// can be checked with stand-ins; AppState fills it with the real services.
#include "capture/ScreenshotManager.h"
#include "core/Hotkey.h"
#include "settings/SettingsSection.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

struct TemplateModel;
struct WatermarkModel;

class ActionDispatcher
{
public:
    struct Services
    {
        std::function<bool()> ensureScreenCapturePermission;
        std::function<bool()> isRecordingActive;
        std::function<QCoro::Task<bool>(CaptureOptions)> captureArea;
        std::function<QCoro::Task<void>()> captureDelayed;
        std::function<QCoro::Task<void>()> startRuler;
        std::function<QCoro::Task<void>()> stopRecording;
        std::function<void()> startColorPicker;
        std::function<void()> translateSelectedText;
        std::function<void()> pinFromClipboard;
        // Brings the app forward and opens the settings window on a section.
        std::function<void(std::optional<SettingsSection>)> openSettings;
        // The default template/watermark when its auto-apply setting is on,
        // else none. Read when the task starts.
        std::function<std::optional<TemplateModel>()> autoAppliedTemplate;
        std::function<std::optional<WatermarkModel>()> autoAppliedWatermark;
        std::function<void(const QString &text, const QString &icon)> showToast;
    };

    explicit ActionDispatcher(Services services) : m_services(std::move(services)) {}

    // Returns at once; the work runs in a task or in the called service.
    void perform(HotkeyAction action);

    static inline const QString recordingRefusal = QStringLiteral("录制进行中 · 请先停止录制");

private:
    QCoro::Task<void> guardedCapture(CaptureOptions options);
    QCoro::Task<void> captureWithTemplateTask();
    QCoro::Task<void> captureWithWatermarkTask();

    Services m_services;
};
