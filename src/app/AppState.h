#pragma once
// The root object of the application: creates the long-lived services in a
// fixed order, runs the start-up sequence, dispatches the hot-key actions and
// opens the settings window. Exactly one exists per process; code without a
// direct reference reaches it through AppState::current().
#include "app/ActionDispatcher.h"
#include "app/WaysIn.h"
#include "core/Hotkey.h"
#include "settings/SettingsContext.h"
#include "settings/SettingsSection.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>
#include <optional>

class AIService;
class HistoryStore;
class ScreenshotManager;
class SettingsManager;
class SettingsWindowController;
class TemplateManager;
class UserDefaults;
class WatermarkManager;
class QWidget;

class AppState : public QObject
{
    Q_OBJECT
public:
    // Creates the services over the app's user defaults.
    AppState();
    // Over a given defaults store (tests).
    explicit AppState(UserDefaults &defaults);
    ~AppState() override;

    // The one AppState, or null before it exists / after it is gone.
    static AppState *current();

    // The start-up sequence; called once right after creation.
    void bootstrap();

    // --- Observable state ---------------------------------------------------
    bool isRecording() const { return m_isRecording; }
    std::optional<SettingsSection> pendingSettingsSection() const { return m_pendingSettingsSection; }
    void setPendingSettingsSection(std::optional<SettingsSection> section);

    // --- Services (set once during creation) ------------------------------
    SettingsManager &settings() const { return *m_settings; }
    ScreenshotManager &screenshotManager() const { return *m_screenshotManager; }
    TemplateManager &templateManager() const { return *m_templateManager; }
    WatermarkManager &watermarkManager() const { return *m_watermarkManager; }
    HistoryStore &historyStore() const { return *m_historyStore; }
    AIService &aiService() const { return *m_aiService; }
    SettingsWindowController *settingsWindowController() const { return m_settingsWindowController.get(); }

    // --- Hot keys and actions ----------------------------------------------
    void registerHotkeys();
    // Starts what the action does and returns at once.
    void perform(HotkeyAction action);
    // Stores the user's new shortcut and registers it. False when the desktop
    // refused it: the old shortcut then stays registered and stored. A
    // combination another action holds is stored (the page shows both rows
    // red) but left with that action; this one has no key until the clash ends.
    bool rebindHotkey(HotkeyAction action, const Hotkey &hotkey);
    // False (nothing stored) for a key the overlay keeps: R, H, a non-letter,
    // or a letter whose key also types a colour digit 1–5.
    bool rebindSelectionKey(HotkeyAction action, const std::optional<QString> &letter);
    void resetHotkeys();

    // --- Launch at login ----------------------------------------------------
    void setLaunchAtLogin(bool enabled);

    // --- Settings window and launch route ---------------------------------
    void openSettings(std::optional<SettingsSection> section = std::nullopt);
    // What the settings pages reach of the app: the managers, the rebind,
    // reset and login calls, grab suspension and the desktop's services.
    SettingsContext makeSettingsContext();
    // Which first-run window opens shortly after start (the value of
    // QUORVEL_FORCE_ONBOARDING, or none).
    void routeLaunch(const std::optional<QString> &route);
    // Links and files opened with the app (command-line items, also those a
    // second process forwarded).
    void handleOpenedURLs(const QStringList &items);

signals:
    void isRecordingChanged(bool recording);
    void pendingSettingsSectionChanged();

private:
    void onRecordingStateChange(bool recording);
    void installScreenshotHooks();
    void syncLaunchAtLogin();
    void startDeveloperHarness();
    ActionDispatcher::Services makeActionServices();
    WaysIn::Target makeWaysInTarget();
    QWidget *makeSettingsContent();
    std::function<void()> hotkeyHandler(HotkeyAction action);
    // The other action whose registered key is `hotkey`, if any.
    std::optional<HotkeyAction> actionHolding(const Hotkey &hotkey, HotkeyAction except) const;
    void registerWaitingHotkeys();

    UserDefaults &m_defaults;
    bool m_isRecording = false;
    std::optional<SettingsSection> m_pendingSettingsSection;
    std::unique_ptr<SettingsManager> m_settings;
    std::unique_ptr<ScreenshotManager> m_screenshotManager;
    std::unique_ptr<TemplateManager> m_templateManager;
    std::unique_ptr<WatermarkManager> m_watermarkManager;
    std::unique_ptr<HistoryStore> m_historyStore;
    std::unique_ptr<AIService> m_aiService;
    std::unique_ptr<SettingsWindowController> m_settingsWindowController;
    std::unique_ptr<ActionDispatcher> m_dispatcher;
    std::unique_ptr<WaysIn> m_waysIn;
};
