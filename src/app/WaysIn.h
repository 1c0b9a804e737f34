#pragma once
// The ways into the app besides hot keys and the tray menu: the launch route
// shortly after start, and links and files opened with the app (from the
// desktop entry or a second process). This carries out the commands that
// DeepLinks parses; the application state supplies what it needs below, so
// the rules can be exercised without the whole app.
#include "core/Hotkey.h"
#include "settings/SettingsSection.h"

#include <QImage>
#include <QPointer>
#include <QScreen>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class WaysIn
{
public:
    struct Target {
        // AppState::perform.
        std::function<void(HotkeyAction)> perform;
        // reportInvocation(source, action); it sends nothing for an empty source.
        std::function<void(const QString &source, const QString &action)> reportInvocation;
        // Starts the editor task on an image and a screen (ScreenshotManager::openInEditor).
        std::function<void(const QImage &, QScreen *)> openInEditor;
        // The screen under the mouse, else the primary one; none without screens.
        std::function<QScreen *()> screenUnderMouse;
        // An error toast ("xmark.circle", no swatch).
        std::function<void(const QString &)> showErrorToast;
        // Brings the app's windows forward (a tray app has little to raise).
        std::function<void()> activate;
        // AppState::openSettings with a section or none.
        std::function<void(std::optional<SettingsSection>)> openSettings;
        // Whether the screen can be read now (the capture probe).
        std::function<bool()> canCapture;
        // The first-run windows.
        std::function<void(bool previewDenied)> showPermissionOnboarding;
        std::function<void(bool markSeen)> showQuickStart;
        // "quorvel.quickstart.seen".
        std::function<bool()> quickStartSeen;
        // A second start without links or files: tell the user we are already
        // running (the tray icon is easy to miss).
        std::function<void()> showAlreadyRunning;
    };

    explicit WaysIn(Target target) : m_target(std::move(target)) {}

    // Items as the command line gives them (absolute paths, "file:" URLs,
    // "quorvel:" links): files first, in order, then links, in order. An
    // empty list is a second start with nothing to open.
    void handleOpenedURLs(const QStringList &items);
    void runCaptureLink(const QString &mode, const QString &source);
    void openImageFile(const QString &path, const QString &source);
    // The route text of QUORVEL_FORCE_ONBOARDING, or none for the first-run check.
    void routeLaunch(const std::optional<QString> &route);

private:
    Target m_target;
};
