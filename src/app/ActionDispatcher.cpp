#include "app/ActionDispatcher.h"

#include "core/Log.h"
#include "decor/TemplateModel.h"
#include "decor/WatermarkModel.h"

void ActionDispatcher::perform(HotkeyAction action)
{
    qCInfo(lcHotkey, "Hotkey triggered: %s", rawValue(action).toUtf8().constData());
    // Tasks are started and not awaited: a second press may start a second
    // task while the first waits for the user (the overlay refuses a second
    // presentation itself).
    switch (action) {
    case HotkeyAction::capture:
        guardedCapture({});
        break;
    case HotkeyAction::captureWithTemplate:
        captureWithTemplateTask();
        break;
    case HotkeyAction::captureWithWatermark:
        captureWithWatermarkTask();
        break;
    case HotkeyAction::captureWithAI: {
        CaptureOptions options;
        options.autoAI = true;
        guardedCapture(std::move(options));
        break;
    }
    case HotkeyAction::scrollingCapture: {
        CaptureOptions options;
        options.autoEnterScroll = true;
        guardedCapture(std::move(options));
        break;
    }
    case HotkeyAction::delayedCapture:
        m_services.captureDelayed();
        break;
    case HotkeyAction::recordArea:
        if (m_services.isRecordingActive()) {
            m_services.stopRecording();
        } else {
            CaptureOptions options;
            options.recordMode = true;
            guardedCapture(std::move(options));
        }
        break;
    case HotkeyAction::colorPicker:
        m_services.startColorPicker();
        break;
    case HotkeyAction::ruler:
        m_services.startRuler();
        break;
    case HotkeyAction::translateSelection:
        m_services.translateSelectedText();
        break;
    case HotkeyAction::pinClipboard:
        m_services.pinFromClipboard();
        break;
    case HotkeyAction::history:
        m_services.openSettings(SettingsSection::history);
        break;
    }
}

QCoro::Task<void> ActionDispatcher::guardedCapture(CaptureOptions options)
{
    // The permission check shows its own alert when it fails.
    if (!m_services.ensureScreenCapturePermission())
        co_return;
    if (m_services.isRecordingActive()) {
        m_services.showToast(recordingRefusal, QStringLiteral("record.circle"));
        co_return;
    }
    // Named, not a temporary: GCC 12 mishandles awaited temporaries.
    auto capture = m_services.captureArea(std::move(options));
    co_await capture; // the rotate request it answers is not ours to handle
}

QCoro::Task<void> ActionDispatcher::captureWithTemplateTask()
{
    CaptureOptions options;
    if (auto templ = m_services.autoAppliedTemplate())
        options.templ = std::make_shared<const TemplateModel>(std::move(*templ));
    auto capture = guardedCapture(std::move(options));
    co_await capture;
}

QCoro::Task<void> ActionDispatcher::captureWithWatermarkTask()
{
    CaptureOptions options;
    if (auto watermark = m_services.autoAppliedWatermark())
        options.watermark = std::make_shared<const WatermarkModel>(std::move(*watermark));
    auto capture = guardedCapture(std::move(options));
    co_await capture;
}
