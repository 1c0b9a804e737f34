#include "app/AppState.h"

#include "app/HotkeyManager.h"
#include "app/InvocationReport.h"
#include "app/UpdaterService.h"
#include "capture/ClipboardImage.h"
#include "capture/HistoryStore.h"
#include "capture/PermissionOnboardingWindow.h"
#include "capture/QuickStartWindow.h"
#include "capture/ScreenCapturePermission.h"
#include "capture/ScreenshotManager.h"
#include "capture/X11CaptureEngine.h"
#include "core/AppSettings.h"
#include "core/Log.h"
#include "core/SettingsManager.h"
#include "core/StderrLine.h"
#include "core/ToastPresenter.h"
#include "core/UserDefaults.h"
#include "decor/TemplateManager.h"
#include "decor/WatermarkManager.h"
#include "scroll/ScrollCaptureSession.h"
#include "ocr/AIResultModel.h"
#include "ocr/AIResultWindowManager.h"
#include "ocr/PanelTranslation.h"
#include "ocr/AIService.h"
#include "ocr/IndexReader.h"
#include "ocr/LocalAIService.h"
#include "ocr/SelectionTranslation.h"
#include "platform/FileManagerReveal.h"
#include "platform/X11KeyboardLayout.h"
#include "platform/XdgAutostart.h"
#include "recording/RecordingFiles.h"
#include "editor/toolbar/RecordingConfigBar.h"
#include "platform/XdgPaths.h"
#include "recording/RecordingSessionManager.h"
#include "settings/AISettingsPage.h"
#include "settings/FeaturedAppsPage.h"
#include "settings/ConfirmDialog.h"
#include "settings/SettingsPageFactory.h"
#include "settings/SettingsRootView.h"
#include "settings/TemplateSettingsPage.h"
#include "settings/WatermarkSettingsPage.h"
#include "settings/SettingsWindowController.h"
#include "tools/ColorPicker.h"
#include "tools/PinPanel.h"
#include "tools/PinWindowManager.h"
#include "ui/ChromeBackground.h"
#include "tools/RulerController.h"

#include <BuildConfig.h>
#if QUORVEL_DEVTOOLS
#include "devtools/DeveloperHarness.h"
#include "devtools/ScrollSelfTests.h"
#endif

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QProcessEnvironment>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QDir>
#include <QFileInfo>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

namespace {
QPointer<AppState> &currentSlot()
{
    static QPointer<AppState> slot;
    return slot;
}

XdgAutostart loginItem()
{
    // The login entry starts the `quorvel` command beside us, as the desktop
    // entry does, rather than this binary it started.
    const QString command = QCoreApplication::applicationDirPath() + QStringLiteral("/quorvel");
    return XdgAutostart(QStringLiteral("quorvel"),
                        QFileInfo(command).isExecutable() ? command : QCoreApplication::applicationFilePath());
}

// Whether the key that types this letter also types a digit 1–5 on some
// level (AZERTY's "é" key is "2"): the overlay reads those as colour keys.
bool letterSharesKeyWithDigit(const QString &letter)
{
    const QList<uint> characters = letter.toLower().toUcs4();
    if (characters.size() != 1)
        return false;
    const quint32 keysym = X11KeyboardLayout::keysymOfCharacter(char32_t(characters.first()));
    for (quint32 keycode : X11KeyboardLayout::keycodesOfKeysym(keysym))
        for (quint32 level : X11KeyboardLayout::keysymsOfKeycode(keycode))
            if (level >= '1' && level <= '5')
                return true;
    return false;
}

#if !QUORVEL_DEVTOOLS
// A build without the harness says once per variable that it ignores it;
// the diagnostic switches are read by the windows they configure.
void logHarnessVariablesIgnored()
{
    static const QStringList handled{QStringLiteral("QUORVEL_FORCE_ONBOARDING"), QStringLiteral("QUORVEL_OPEN_SETTINGS"),
                                     QStringLiteral("QUORVEL_LAUNCH_TEST"), QStringLiteral("QUORVEL_SETTINGS_SIZE"),
                                     QStringLiteral("QUORVEL_FORCE_APPEARANCE")};
    for (const QString &key : QProcessEnvironment::systemEnvironment().keys()) {
        if (key.startsWith(QLatin1String("QUORVEL_")) && !handled.contains(key))
            qCInfo(lcApp, "%s ignored: this build has no developer harness", qUtf8Printable(key));
    }
}
#endif

std::optional<QString> environmentValue(const char *name)
{
    if (!qEnvironmentVariableIsSet(name))
        return std::nullopt;
    return qEnvironmentVariable(name);
}
} // namespace

AppState::AppState() : AppState(UserDefaults::standard()) {}

AppState::AppState(UserDefaults &defaults) : m_defaults(defaults)
{
    // Creation order matters: the settings first, the capture orchestrator and
    // the template and watermark managers over them.
    m_settings = std::make_unique<SettingsManager>(defaults);
    m_screenshotManager = std::make_unique<ScreenshotManager>(std::make_unique<X11CaptureEngine>(), *m_settings);
    m_templateManager = std::make_unique<TemplateManager>(*m_settings);
    m_watermarkManager = std::make_unique<WatermarkManager>(*m_settings);
    m_historyStore = std::make_unique<HistoryStore>();
    m_aiService = std::make_unique<LocalAIService>();
    m_dispatcher = std::make_unique<ActionDispatcher>(makeActionServices());
    m_waysIn = std::make_unique<WaysIn>(makeWaysInTarget());
    currentSlot() = this;
}

AppState::~AppState()
{
    // The panel's manager outlives us: it must not keep our service.
    AIResultWindowManager::shared().setService(nullptr);
    AIResultModel::setTranslationEngines({});
    AIResultModel::setSettingsManager(nullptr);
}

AppState *AppState::current()
{
    return currentSlot().data();
}

void AppState::setPendingSettingsSection(std::optional<SettingsSection> section)
{
    if (m_pendingSettingsSection == section)
        return;
    m_pendingSettingsSection = section;
    emit pendingSettingsSectionChanged();
}

void AppState::onRecordingStateChange(bool recording)
{
    if (m_isRecording == recording)
        return;
    m_isRecording = recording;
    emit isRecordingChanged(recording);
}

// --- Start-up -----------------------------------------------------------------

void AppState::bootstrap()
{
    // Toasts wear the same floating-panel shadow as the app's other panels.
    ToastPresenter::shared().paintShadow = [](QPainter &p, const QRectF &shape, double radius) {
        paintChromeShadow(p, shape, radius, Theme::panelChrome, Appearance::dark);
    };
    registerHotkeys();
    installScreenshotHooks();

    UpdaterService::shared().checkAtLaunchIfEnabled();

    const std::optional<QString> route = environmentValue("QUORVEL_FORCE_ONBOARDING");
    QTimer::singleShot(400, this, [this, route] { routeLaunch(route); });

    syncLaunchAtLogin();

    if (qEnvironmentVariable("QUORVEL_OPEN_SETTINGS") == QLatin1String("1"))
        QTimer::singleShot(0, this, [this] { openSettings(); });

    QPointer<AppState> weak(this);
    RecordingSessionManager &recording = RecordingSessionManager::shared();
    recording.onStateChange = [weak](bool recording) {
        if (weak)
            weak->onRecordingStateChange(recording);
    };
    recording.services().saveFolder = [weak] {
        return weak ? XdgPaths::expandTilde(weak->settings().settings().screenshot.saveDirectory) : QDir::tempPath();
    };
    recording.services().playSound = [weak] { return weak && weak->settings().settings().general.playSound; };
    recording.services().beep = [weak] {
        if (weak && weak->screenshotManager().beep)
            weak->screenshotManager().beep();
    };
    // A recording running at quit is finished and kept, not lost.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [] { RecordingSessionManager::shared().finishForQuit(); });

    setRecordingHistoryStore([weak]() -> HistoryStore * { return weak ? &weak->historyStore() : nullptr; });
    // A GIF recording's temporary MP4 that an earlier run left behind (a
    // crash or quit during the conversion) is kept in the save folder.
    {
        const QString saveFolder = XdgPaths::expandTilde(settings().settings().screenshot.saveDirectory);
        QDir().mkpath(saveFolder);
        keepStaleRecordings(saveFolder, &historyStore());
    }

    startDeveloperHarness();

    // A saved capture is read for the history once the app has let go of
    // the session's surfaces and buffers, so the two never add up.
    {
        SelectionOverlayController &overlays = m_screenshotManager->selectionController();
        connect(&overlays, &SelectionOverlayController::sessionBegan, this,
                [] { ocr::IndexReader::shared().setHeld(true); });
        connect(&overlays, &SelectionOverlayController::idleResourcesReleased, this,
                [] { ocr::IndexReader::shared().setHeld(false); });
    }

    // Once the launch has settled: get the overlay's fonts and windows ready
    // so the first hot key paints as fast as the later ones.
    QTimer::singleShot(1500, this, [this] {
        m_screenshotManager->selectionController().prewarm(QGuiApplication::screens());
    });

    qCInfo(lcApp) << "AppState bootstrap complete";
}

void AppState::installScreenshotHooks()
{
    ScreenshotManager &sm = *m_screenshotManager;
    QPointer<AppState> weak(this);
    sm.quickTemplates = [weak] { return weak ? weak->templateManager().templates() : QList<TemplateModel>(); };
    sm.renderTemplate = [weak](const QImage &image, const TemplateModel &templ, double scale) -> std::optional<QImage> {
        if (!weak)
            return std::nullopt;
        auto result = weak->templateManager().render(image, templ, scale);
        return result ? std::optional<QImage>(result.value()) : std::nullopt;
    };
    sm.quickWatermarks = [weak] { return weak ? weak->watermarkManager().watermarks() : QList<WatermarkModel>(); };
    sm.renderWatermark = [weak](const QImage &image, const WatermarkModel &watermark,
                                double scale) -> std::optional<QImage> {
        if (!weak)
            return std::nullopt;
        auto result = weak->watermarkManager().apply(image, watermark, scale);
        return result ? std::optional<QImage>(result.value()) : std::nullopt;
    };
    sm.recordHistory = [weak](const QString &path, const QImage &image, HistoryKind kind) {
        if (weak)
            weak->historyStore().add(path, image, kind);
    };
    sm.processAI = [](const QImage &image) { AIResultWindowManager::shared().present(AIResultModel::fromImage(image)); };
    // The panel recognises through our service and reads and writes our settings.
    AIResultWindowManager::shared().setService(m_aiService.get());
    AIResultModel::setSettingsManager(m_settings.get());
    installPanelTranslation(defaultPanelTranslationServices());
    RecordingConfigBar::setSettingsManager(m_settings.get());
    sm.quickDefaultTemplate = [weak] {
        return weak ? weak->templateManager().defaultTemplate() : std::nullopt;
    };
    sm.quickDefaultWatermark = [weak] {
        return weak ? weak->watermarkManager().defaultWatermark() : std::nullopt;
    };
    // The services above the capture library that it reaches only through us.
    sm.isRecordingActive = [] { return RecordingSessionManager::shared().isBusy(); };
    sm.startRecording = [](QScreen *screen, QRect region, const RecordingSettings &settings) {
        RecordingSessionManager::shared().start(screen, region, settings);
    };
    sm.pinImage = [](const QImage &image, QRectF frame) {
        PinWindowManager::shared().pin(image, frame.isValid() ? std::optional<QRectF>(frame) : std::nullopt);
    };
    PinWindowManager::shared().captureLayer = [weak]() -> ScreenshotManager * {
        return weak ? &weak->screenshotManager() : nullptr;
    };
    sm.presentRuler = [](const QImage &image, QScreen *screen) { RulerController::shared().present(image, screen); };
    sm.selectionController().startScrollSession = [](ScrollCaptureRequest request) {
        ScrollCaptureSession::launch(std::move(request));
    };
    setColorPickFlow([weak] {
        if (weak)
            weak->screenshotManager().pickColor();
    });
}

void AppState::syncLaunchAtLogin()
{
    const bool enabled = loginItem().status() == XdgAutostart::Status::enabled;
    // Written at every launch, also when nothing changes.
    m_settings->update([enabled](AppSettings &s) { s.general.launchAtStartup = enabled; });
}

void AppState::setLaunchAtLogin(bool enabled)
{
    m_settings->update([enabled](AppSettings &s) { s.general.launchAtStartup = enabled; });
    QString error;
    const bool ok = enabled ? loginItem().registerEntry(&error) : loginItem().unregisterEntry(&error);
    if (ok)
        qCInfo(lcSettings, "Launch at login %s", enabled ? "registered" : "unregistered");
    else
        qCCritical(lcSettings, "Autostart entry failed: %s", error.toUtf8().constData());
}

void AppState::startDeveloperHarness()
{
#if QUORVEL_DEVTOOLS
    HarnessContext context;
    context.app = this;
    context.settings = m_settings.get();
    context.screenshots = m_screenshotManager.get();
    context.history = m_historyStore.get();
    context.templates = m_templateManager.get();
    context.watermarks = m_watermarkManager.get();
    context.ai = m_aiService.get();
    context.pins = &PinWindowManager::shared();
    context.ruler = &RulerController::shared();
    context.recording = &RecordingSessionManager::shared();
    context.resultPanel = &AIResultWindowManager::shared();
    QPointer<AppState> weak(this);
    context.captureTask = [weak] {
        if (weak)
            weak->perform(HotkeyAction::capture);
    };
    context.openSettings = [weak](std::optional<SettingsSection> section) {
        if (weak)
            weak->openSettings(section);
    };

    DeveloperHarness::startBeforeLaunchTest(context);
    runScrollCaptureSelfTestIfRequested();
    runStitchSelfTestIfRequested();
#endif

    // Works without the harness too: packaging checks that the app starts.
    if (qEnvironmentVariableIsSet("QUORVEL_LAUNCH_TEST")) {
        writeStderrLine(QStringLiteral("bootstrap done"), QStringLiteral("LAUNCH: "));
        harnessExit(0);
    }

#if QUORVEL_DEVTOOLS
    DeveloperHarness::startAfterLaunchTest(context);
#else
    logHarnessVariablesIgnored();
#endif
}

// --- Hot keys -------------------------------------------------------------------

std::function<void()> AppState::hotkeyHandler(HotkeyAction action)
{
    QPointer<AppState> weak(this);
    return [weak, action] {
        if (weak)
            weak->perform(action);
    };
}

void AppState::registerHotkeys()
{
    for (HotkeyAction action : allHotkeyActions())
        HotkeyManager::shared().registerHotkey(m_settings->hotkey(action), action, hotkeyHandler(action));
}

void AppState::perform(HotkeyAction action)
{
    m_dispatcher->perform(action);
}

std::optional<HotkeyAction> AppState::actionHolding(const Hotkey &hotkey, HotkeyAction except) const
{
    if (hotkey.isCleared())
        return std::nullopt;
    for (HotkeyAction other : allHotkeyActions())
        if (other != except && HotkeyManager::shared().registeredHotkey(other) == hotkey)
            return other;
    return std::nullopt;
}

bool AppState::rebindHotkey(HotkeyAction action, const Hotkey &hotkey)
{
    HotkeyManager &manager = HotkeyManager::shared();
    const QByteArray name = rawValue(action).toUtf8();
    const bool ok = manager.registerHotkey(hotkey, action, hotkeyHandler(action));
    if (!ok) {
        const std::optional<HotkeyAction> holder = actionHolding(hotkey, action);
        if (!holder) {
            // The desktop refused the combination (the manager logged why); the
            // old shortcut is still registered, so keep it stored too.
            qCInfo(lcHotkey, "Rebinding %s to %s refused", name.constData(), hotkey.displayString().toUtf8().constData());
            return false;
        }
        // Another of our own actions holds it. The user's choice is stored and
        // both rows show the clash; the key keeps firing the action that had
        // it, and this action has no key until one of the two moves (as after
        // a restart, where the first registration wins).
        manager.unregister(action);
        qCInfo(lcHotkey, "Rebound %s to %s, which %s holds: no key for %s until the clash is resolved",
               name.constData(), hotkey.displayString().toUtf8().constData(), rawValue(*holder).toUtf8().constData(),
               name.constData());
    } else {
        qCInfo(lcHotkey, "Rebound %s → %s", name.constData(), hotkey.displayString().toUtf8().constData());
    }
    m_settings->update([&](AppSettings &s) { s.shortcuts.overrides.insert(rawValue(action), hotkey); });
    registerWaitingHotkeys();
    return true;
}

void AppState::registerWaitingHotkeys()
{
    // An action left without its key by a clash gets it once the key is free
    // again (the other action moved away or was cleared).
    HotkeyManager &manager = HotkeyManager::shared();
    for (HotkeyAction other : allHotkeyActions()) {
        const Hotkey stored = m_settings->hotkey(other);
        if (stored.isCleared() || manager.registeredHotkey(other) || actionHolding(stored, other))
            continue;
        manager.registerHotkey(stored, other, hotkeyHandler(other));
    }
}

bool AppState::rebindSelectionKey(HotkeyAction action, const std::optional<QString> &letter)
{
    const std::optional<QString> upper = letter ? std::optional<QString>(letter->toUpper()) : std::nullopt;
    if (upper && (!SettingsManager::isUsableSelectionLetter(*upper) || letterSharesKeyWithDigit(*letter))) {
        qCInfo(lcHotkey, "Selection key %s refused for %s", upper->toUtf8().constData(), rawValue(action).toUtf8().constData());
        return false;
    }
    if (upper) {
        for (HotkeyAction other : allHotkeyActions()) {
            if (other == action)
                continue;
            if (m_settings->selectionKey(other) == *upper)
                m_settings->update([&](AppSettings &s) { s.shortcuts.selectionOverrides.insert(rawValue(other), QString()); });
        }
    }
    m_settings->update([&](AppSettings &s) {
        s.shortcuts.selectionOverrides.insert(rawValue(action), upper.value_or(QString()));
    });
    qCInfo(lcHotkey, "Selection key rebound %s → %s", rawValue(action).toUtf8().constData(),
           upper ? upper->toUtf8().constData() : "none");
    return true;
}

void AppState::resetHotkeys()
{
    m_settings->update([](AppSettings &s) { s.shortcuts.overrides.clear(); });
    m_settings->update([](AppSettings &s) { s.shortcuts.selectionOverrides.clear(); });
    // Let every key go first: a default may be held just now by another
    // action the user moved it to, and one combination serves one action.
    for (HotkeyAction action : allHotkeyActions())
        HotkeyManager::shared().unregister(action);
    registerHotkeys();
    qCInfo(lcHotkey) << "Hotkeys reset to defaults";
}

// --- Action services --------------------------------------------------------------

ActionDispatcher::Services AppState::makeActionServices()
{
    ActionDispatcher::Services s;
    ScreenshotManager *sm = m_screenshotManager.get(); // owned by this AppState, as is the dispatcher
    s.ensureScreenCapturePermission = [] { return ScreenshotManager::ensureScreenCapturePermission(); };
    s.isRecordingActive = [] { return RecordingSessionManager::shared().isActive(); };
    s.captureArea = [sm](CaptureOptions options) { return sm->captureArea(std::move(options)); };
    s.captureDelayed = [sm] { return sm->captureDelayed(); };
    s.startRuler = [sm] { return sm->startRuler(); };
    s.stopRecording = [] { return RecordingSessionManager::shared().stop(); };
    s.startColorPicker = [] { startColorPicker(); };
    s.translateSelectedText = [] { translateSelectedText(); };
    s.pinFromClipboard = [] { PinWindowManager::shared().pinFromClipboard(); };
    s.openSettings = [this](std::optional<SettingsSection> section) {
        openSettings(section); // brings the window (and so the app) to the front
    };
    s.autoAppliedTemplate = [this]() -> std::optional<TemplateModel> {
        if (!m_settings->settings().template_.autoApply)
            return std::nullopt;
        return m_templateManager->defaultTemplate();
    };
    s.autoAppliedWatermark = [this]() -> std::optional<WatermarkModel> {
        if (!m_settings->settings().watermark.autoApply)
            return std::nullopt;
        return m_watermarkManager->defaultWatermark();
    };
    s.showToast = [](const QString &text, const QString &icon) { ToastPresenter::shared().show(text, icon); };
    return s;
}

// --- Settings window --------------------------------------------------------------

void AppState::openSettings(std::optional<SettingsSection> section)
{
    if (section)
        setPendingSettingsSection(section);
    if (!m_settingsWindowController)
        m_settingsWindowController =
            std::make_unique<SettingsWindowController>([this] { return makeSettingsContent(); }, &m_defaults);
    m_settingsWindowController->show();
}

QWidget *AppState::makeSettingsContent()
{
    // Pages of the libraries below the settings window register here
    // (SettingsPageFactory::registerPage), before the root view is built.
    SettingsPageFactory::registerPage(SettingsSection::ai, [this](const SettingsContext &) {
        return new AISettingsPage(*m_settings, defaultPanelTranslationServices());
    });
    SettingsPageFactory::registerPage(SettingsSection::featuredApps, [](const SettingsContext &c) {
        return new FeaturedAppsPage({QUrl(QStringLiteral(QUORVEL_PLATFORM_BASE_URL)), c.openUrl});
    });
    SettingsPageFactory::registerPage(SettingsSection::templates, [this](const SettingsContext &) { return new TemplateSettingsPage(*m_templateManager, *m_settings); });
    SettingsPageFactory::registerPage(SettingsSection::watermarks, [this](const SettingsContext &) { return new WatermarkSettingsPage(*m_watermarkManager, *m_settings); });
    auto *root = new SettingsRootView(makeSettingsContext(), SettingsSection::general);
    // The window takes over a requested section when it appears and whenever
    // a new one is requested, and clears the request.
    auto takePending = [this, root] {
        if (const auto section = m_pendingSettingsSection) {
            root->select(*section);
            setPendingSettingsSection(std::nullopt);
        }
    };
    connect(this, &AppState::pendingSettingsSectionChanged, root, takePending);
    QTimer::singleShot(0, root, takePending);
    return root;
}

SettingsContext AppState::makeSettingsContext()
{
    SettingsContext c;
    c.settings = m_settings.get();
    c.historyStore = m_historyStore.get();
    QPointer<AppState> weak(this);
    c.rebindHotkey = [weak](HotkeyAction action, const Hotkey &hotkey) {
        return weak && weak->rebindHotkey(action, hotkey);
    };
    c.rebindSelectionKey = [weak](HotkeyAction action, const std::optional<QString> &letter) {
        return weak && weak->rebindSelectionKey(action, letter);
    };
    c.resetHotkeys = [weak] {
        if (weak)
            weak->resetHotkeys();
    };
    c.suspendHotkeyGrabs = [](bool suspended) {
        if (suspended)
            HotkeyManager::shared().suspendGrabs();
        else
            HotkeyManager::shared().resumeGrabs();
    };
    c.keysymsOfKeycode = [](quint32 keycode) { return X11KeyboardLayout::keysymsOfKeycode(keycode); };
    c.setLaunchAtLogin = [weak](bool on) {
        if (weak)
            weak->setLaunchAtLogin(on);
    };
    c.screenAccessPreflight = [] { return ScreenCapturePermission::preflight(); };
    c.showPermissionOnboarding = [] { PermissionOnboardingWindow::shared().show(true); };
    c.chooseFolder = [](QWidget *parent, const QString &start) -> std::optional<QString> {
        const QString chosen = QFileDialog::getExistingDirectory(parent, QStringLiteral("选择保存位置"), start);
        return chosen.isEmpty() ? std::nullopt : std::optional<QString>(chosen);
    };
    c.showToast = [](const QString &text, const QString &icon) { ToastPresenter::shared().show(text, icon); };
    c.openUrl = [](const QUrl &url) { return QDesktopServices::openUrl(url); };
    c.revealInFileManager = [](const QString &path, std::function<void(bool)> done) {
        // The failure, if any, is told before the way taken.
        auto failed = std::make_shared<bool>(false);
        FileManagerReveal::reveal(
            path, {},
            [done, failed](bool) {
                if (done)
                    done(!*failed);
            },
            [failed] { *failed = true; });
    };
    c.copyImage = [](const QImage &image) { ClipboardImage::copy(image); };
    c.pinImage = [](const QImage &image) { PinWindowManager::shared().pin(image); };
    c.openInEditor = [weak](const QImage &image) {
        if (!weak)
            return;
        if (QScreen *screen = weak->screenshotManager().screenUnderMouse())
            weak->screenshotManager().openInEditor(image, screen);
    };
    c.confirm = confirmDestructive;
    c.version = QStringLiteral(QUORVEL_VERSION);
    c.buildNumber = QStringLiteral(QUORVEL_BUILD_NUMBER);
    c.websiteUrl = QUrl(QStringLiteral(QUORVEL_PLATFORM_BASE_URL));
    c.supportEmail = QStringLiteral(QUORVEL_SUPPORT_EMAIL);
    c.dataDirectory = XdgPaths::appDataDir();
    c.updatesConfigured = UpdaterService::shared().isConfigured();
    c.checkForUpdates = [] { UpdaterService::shared().checkForUpdates(); };
    c.automaticUpdateCheck = [] { return UpdaterService::shared().automaticallyDownloadsUpdates(); };
    c.setAutomaticUpdateCheck = [](bool on) { UpdaterService::shared().setAutomaticallyDownloadsUpdates(on); };
    return c;
}

// --- Ways in -----------------------------------------------------------------------

WaysIn::Target AppState::makeWaysInTarget()
{
    WaysIn::Target t;
    t.perform = [this](HotkeyAction action) { perform(action); };
    t.reportInvocation = [](const QString &source, const QString &action) { reportInvocation(source, action); };
    t.openInEditor = [this](const QImage &image, QScreen *screen) { m_screenshotManager->openInEditor(image, screen); };
    t.screenUnderMouse = [] { return ToastPresenter::screenUnderMouse(); };
    t.showErrorToast = [](const QString &text) { ToastPresenter::shared().show(text, QStringLiteral("xmark.circle")); };
    t.showAlreadyRunning = [] {
        qCInfo(lcApp) << "Started again without arguments: already running";
        ToastPresenter::shared().show(QStringLiteral("Quorvel 已在系统托盘中运行"), QStringLiteral("info.circle"));
    };
    t.activate = [] {}; // a tray app has no window of its own to raise; the opened window raises itself
    t.openSettings = [this](std::optional<SettingsSection> section) { openSettings(section); };
    t.canCapture = [] { return ScreenCapturePermission::preflight(); };
    t.quickStartSeen = [this] { return m_defaults.boolValue(UserDefaults::quickstartSeenKey); };
    t.showPermissionOnboarding = [](bool previewDenied) { PermissionOnboardingWindow::shared().show(previewDenied); };
    t.showQuickStart = [this](bool markSeen) {
        QuickStartWindow &window = QuickStartWindow::shared();
        QPointer<AppState> weak(this);
        window.hotkeyFor = [weak](HotkeyAction action) -> std::optional<Hotkey> {
            return weak ? std::optional<Hotkey>(weak->settings().hotkey(action)) : std::nullopt;
        };
        window.runTryItCapture = [weak] {
            if (weak)
                weak->screenshotManager().capture(CaptureMode::area); // guards itself
        };
        window.show(markSeen);
    };
    return t;
}

void AppState::routeLaunch(const std::optional<QString> &route)
{
    m_waysIn->routeLaunch(route);
}

void AppState::handleOpenedURLs(const QStringList &items)
{
    m_waysIn->handleOpenedURLs(items);
}
