#include "app/MenuBarMenu.h"

#include "app/AppState.h"
#include "app/TrayIcon.h"
#include "app/UpdaterService.h"
#include "capture/ScreenshotManager.h"
#include "core/Log.h"
#include "core/SettingsManager.h"
#include "recording/RecordingSessionManager.h"
#include "tools/ColorPicker.h"
#include "tools/PinWindowManager.h"

#include <QApplication>
#include <QMenu>
#include <QSystemTrayIcon>

QString menuTitle(const QString &text, const Hotkey &hotkey)
{
    if (hotkey.isCleared())
        return text;
    return text + QChar(0x2003) + hotkey.displayString();
}

QList<MenuRow> menuRows(const std::function<Hotkey(HotkeyAction)> &hotkeyFor, bool recording, bool updatesAvailable,
                        bool clickThroughPins)
{
    using C = MenuRow::Command;
    auto row = [&](C command, const char *text, std::optional<HotkeyAction> action = std::nullopt,
                   QString shortcut = {}) {
        const QString t = QString::fromUtf8(text);
        return MenuRow{command, action ? menuTitle(t, hotkeyFor(*action)) : t, shortcut};
    };
    QList<MenuRow> rows{
        row(C::captureArea, "区域截图", HotkeyAction::capture),
        row(C::captureWindow, "窗口截图"),
        row(C::captureFullScreen, "全屏截图"),
        row(C::captureScrolling, "滚动长截图", HotkeyAction::scrollingCapture),
        row(C::captureDelayed, "延时截图", HotkeyAction::delayedCapture),
        recording ? row(C::stopRecording, "停止录制", HotkeyAction::recordArea)
                  : row(C::startRecording, "录制 GIF / 视频", HotkeyAction::recordArea),
        MenuRow{},
        row(C::captureOCR, "OCR 截图", HotkeyAction::captureWithAI),
        row(C::colorPicker, "取色器", HotkeyAction::colorPicker),
        row(C::ruler, "屏幕测距", HotkeyAction::ruler),
        MenuRow{},
        row(C::history, "历史记录", HotkeyAction::history),
        row(C::pinClipboard, "贴图剪贴板图片", HotkeyAction::pinClipboard),
    };
    if (clickThroughPins)
        rows << row(C::endClickThrough, "结束贴图点击穿透");
    rows << MenuRow{};
    // Without an update address the build cannot check; the row is left out.
    if (updatesAvailable)
        rows << row(C::checkForUpdates, "检查更新…");
    rows << row(C::settings, "设置…", std::nullopt, QStringLiteral("Ctrl+,"))
         << row(C::quit, "退出 Quorvel", std::nullopt, QStringLiteral("Ctrl+Q"));
    return rows;
}

MenuBarMenu::MenuBarMenu(AppState &appState, QObject *parent)
    : QObject(parent), m_appState(&appState), m_tray(new QSystemTrayIcon(this)), m_menu(new QMenu)
{
    m_menu->setObjectName(QStringLiteral("quorvel-tray-menu"));
    connect(m_menu, &QMenu::aboutToShow, this, [this] {
        qCInfo(lcApp) << "Tray menu opened";
        rebuild();
    });
    rebuild();
    m_tray->setContextMenu(m_menu);
    m_tray->setToolTip(QStringLiteral("Quorvel"));
    updateIcon(appState.isRecording());
    connect(&appState, &AppState::isRecordingChanged, this, &MenuBarMenu::updateIcon);
    // A left click opens the same menu.
    connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            m_menu->popup(QCursor::pos());
    });
    m_tray->show();
    if (QSystemTrayIcon::isSystemTrayAvailable())
        qCInfo(lcApp) << "Tray icon shown";
    else
        // Qt embeds the icon by itself should a tray host appear later.
        qCInfo(lcApp) << "No system tray available: running without a tray icon; global hot keys still work";
}

MenuBarMenu::~MenuBarMenu()
{
    delete m_menu;
}

void MenuBarMenu::updateIcon(bool recording)
{
    m_tray->setIcon(TrayIcon::icon(recording));
}

void MenuBarMenu::rebuild()
{
    m_menu->clear();
    if (!m_appState)
        return;
    SettingsManager &settings = m_appState->settings();
    const auto rows = menuRows([&settings](HotkeyAction a) { return settings.hotkey(a); },
                               RecordingSessionManager::shared().isActive(), UpdaterService::shared().isConfigured(),
                               PinWindowManager::shared().hasClickThroughPin());
    for (const MenuRow &row : rows) {
        if (row.command == MenuRow::Command::separator) {
            m_menu->addSeparator();
            continue;
        }
        QAction *action = m_menu->addAction(row.text);
        if (!row.shortcut.isEmpty())
            action->setShortcut(QKeySequence(row.shortcut));
        action->setData(int(row.command));
        const MenuRow::Command command = row.command;
        connect(action, &QAction::triggered, this, [this, command] { run(command); });
    }
}

void MenuBarMenu::run(MenuRow::Command command)
{
    if (!m_appState)
        return;
    ScreenshotManager &sm = m_appState->screenshotManager();
    using C = MenuRow::Command;
    // Started, not awaited: each row's task runs on its own.
    switch (command) {
    case C::separator: break;
    case C::captureArea: sm.capture(CaptureMode::area); break;
    case C::captureWindow: sm.capture(CaptureMode::window); break;
    case C::captureFullScreen: sm.capture(CaptureMode::fullScreen); break;
    case C::captureScrolling: sm.capture(CaptureMode::scrolling); break;
    case C::captureDelayed: sm.captureDelayed(); break;
    case C::startRecording:
    case C::stopRecording:
        // Decided when the row is chosen: the recording may have ended meanwhile.
        if (RecordingSessionManager::shared().isActive())
            RecordingSessionManager::shared().stop();
        else
            sm.capture(CaptureMode::recording);
        break;
    case C::captureOCR: sm.capture(CaptureMode::area, nullptr, nullptr, true); break;
    case C::colorPicker: startColorPicker(); break;
    case C::ruler: sm.startRuler(); break;
    case C::history: m_appState->openSettings(SettingsSection::history); break;
    case C::pinClipboard: PinWindowManager::shared().pinFromClipboard(); break;
    case C::endClickThrough: PinWindowManager::shared().endClickThrough(); break;
    case C::checkForUpdates: UpdaterService::shared().checkForUpdates(); break;
    case C::settings: m_appState->openSettings(); break;
    case C::quit: QApplication::quit(); break;
    }
}
