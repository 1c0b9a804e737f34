// Process entry: a tray application without a main window.
#include "app/AppIcon.h"
#include "app/AppState.h"
#include "app/CommandLine.h"
#include "app/DeepLinks.h"
#include "app/CaptureStartPreparation.h"
#include "app/LastWindowQuit.h"
#include "app/MenuBarMenu.h"
#include "capture/ScreenshotManager.h"
#include "core/AppSettings.h"
#include "editor/SelectionOverlayController.h"
#include "core/HarnessText.h"
#include "core/Log.h"
#include "core/SecretStore.h"
#include "core/SettingsManager.h"
#include "core/StderrLine.h"
#include "platform/LaunchVeil.h"
#include "platform/MemoryRelease.h"
#include "platform/OpenMPThreads.h"
#include "platform/QuitOnSignals.h"
#include "platform/SingleInstance.h"

#include <BuildConfig.h>
#if QUORVEL_DEVTOOLS
#include "devtools/DeveloperHarness.h"
#endif

#include <QApplication>
#include <QDir>
#include <QStringList>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <utility>

namespace {

// The status of a process that handed its arguments to the running app.
int forwardedExitStatus()
{
    // A self-test handed to the running app would end here with status 0
    // without having run: say so and fail instead.
    if (harnessVariablesPresent()) {
        writeStderrLine(QStringLiteral("another Quorvel is running with this XDG_RUNTIME_DIR; "
                                       "run self-tests with a throwaway one"),
                        QStringLiteral("HARNESS: "));
        harnessExit(1);
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    MemoryRelease::configureAllocator();
    // A cold start's launcher may have frozen the screen already: its
    // connection is ours now, whatever this start turns out to do.
    LaunchVeil::adopt();

    // Qt gets only the program name: every other argument is ours (links and
    // files opened with the app), and must never be read as a Qt option such
    // as -platformpluginpath.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    // Usage, version and unknown options are answered here, before any
    // window system is touched, so they work over ssh and in scripts.
    const CommandLineRequest request = parseCommandLine(arguments, QStringLiteral(QUORVEL_VERSION));
    if (request.kind != CommandLineRequest::Kind::run) {
        std::FILE *out = request.kind == CommandLineRequest::Kind::badOption ? stderr : stdout;
        std::fputs(request.text.toLocal8Bit().constData(), out);
        return request.exitCode;
    }
    arguments = request.items;
    const QStringList openedItems = deeplinks::openItemsFromArguments(arguments, QDir::currentPath());
    // Most second starts find the app running: hand it the links and files
    // before anything of the window system is loaded (connection, platform
    // plugin, fonts), which would cost more than the whole hand-over. The
    // keychain self-test runs before the instance check.
    if (!qEnvironmentVariableIsSet("QUORVEL_KEYCHAIN_SELFTEST")
        && SingleInstance::forwardIfRunning(openedItems))
        return forwardedExitStatus();
    limitOpenMPThreadsAtStart();
    CaptureStartPreparation capturePreparation(openedItems);
    int qtArgc = 1;
    char *qtArgv[] = {argv[0], nullptr};
    QApplication app(qtArgc, qtArgv);
    QApplication::setApplicationName(QStringLiteral("Quorvel"));
    QApplication::setOrganizationDomain(QStringLiteral("quorvel.com"));
    QApplication::setApplicationVersion(QStringLiteral(QUORVEL_VERSION));
    // A tray app: closing a window does not end it (see LastWindowQuit below).
    QApplication::setQuitOnLastWindowClosed(false);
    quitOnTerminationSignals(&app);
    // Windows and the first-run pages show the same picture the desktop entry installs.
    // Looking it up in the icon themes and reading the SVG takes a cold start
    // 15-20 ms, and every window made after it renders it at several sizes:
    // a start with links sets it once their first window is up (the capture
    // overlay, above every other window, shows no icon).
    const auto setAppIcon = [] { QApplication::setWindowIcon(quorvelAppIcon()); };
    if (openedItems.isEmpty())
        setAppIcon();
    Log::install();

#if QUORVEL_DEVTOOLS
    DebugKeychainSelfTest::runIfRequested();
#endif

    // One instance per user: a second process hands its links and files to
    // the first and ends here.
    SingleInstance instance;
    if (instance.start(openedItems) == SingleInstance::Role::forwarded)
        return forwardedExitStatus();

    AppState appState;
    // The one-time moves of secrets read the Secret Service, a few session
    // bus round trips that nothing on the way to a capture's overlay needs
    // (secrets are read when a translation or AI feature asks for one): a
    // start with links makes them once that overlay is up.
    const auto migrateSecrets = [&appState] {
        migrateLoginKeychainAtLaunch();
        appState.settings().migrateSecrets();
    };
    if (openedItems.isEmpty())
        migrateSecrets();
    appState.bootstrap();

    // The tray icon is the slowest part of the start. A start with links or
    // files (a capture link from a desktop shortcut) shows their window first
    // and builds the icon once the overlay is on screen, or a moment later
    // when the links open none.
    std::unique_ptr<MenuBarMenu> menuBar;
    const auto buildMenuBar = [&menuBar, &appState] {
        if (!menuBar)
            menuBar = std::make_unique<MenuBarMenu>(appState);
    };
    bool launchSettled = openedItems.isEmpty();
    const auto settleLaunch = [&launchSettled, &buildMenuBar, &migrateSecrets, &setAppIcon] {
        if (std::exchange(launchSettled, true))
            return;
        setAppIcon();
        buildMenuBar();
        migrateSecrets();
    };
    if (openedItems.isEmpty()) {
        buildMenuBar();
    } else {
        QObject::connect(&appState.screenshotManager().selectionController(),
                         &SelectionOverlayController::overlayOnScreen, &appState, settleLaunch,
                         Qt::SingleShotConnection);
        QTimer::singleShot(1000, &appState, settleLaunch);
    }
    if (LaunchVeil::held()) {
        // The launcher's veil goes once our overlay covers it; a start whose
        // link opened none (or one that failed) must not leave the screen
        // frozen under it.
        QObject::connect(&appState.screenshotManager().selectionController(),
                         &SelectionOverlayController::overlayShown, &appState, [] { LaunchVeil::release(); },
                         Qt::SingleShotConnection);
        QTimer::singleShot(3000, &appState, [] { LaunchVeil::release(); });
    }

    // Closing the last of our own windows quits only when running in the
    // background is off, and never before the saves in flight are written.
    LastWindowQuit lastWindowQuit({
        [] {
            AppState *state = AppState::current();
            return !state || state->settings().settings().general.keepRunningInBackground;
        },
        [&appState] { return appState.screenshotManager().pendingSaves(); },
        [] { QApplication::quit(); },
    });
    QObject::connect(&appState.screenshotManager(), &ScreenshotManager::saveFinished, &lastWindowQuit,
                     [&lastWindowQuit] { lastWindowQuit.writeFinished(); });

    // Links and files: those of this start once the event loop runs, later
    // ones as other processes forward them.
    QObject::connect(&instance, &SingleInstance::messageReceived, &appState, &AppState::handleOpenedURLs);
    if (!openedItems.isEmpty())
        QTimer::singleShot(0, &appState, [&appState, &capturePreparation, openedItems] {
            capturePreparation.waitForGrabBuffers();
            appState.handleOpenedURLs(openedItems);
        });

    QTimer::singleShot(0, &app, [] { qCInfo(lcApp) << "Quorvel did finish launching"; });
    return app.exec();
}
