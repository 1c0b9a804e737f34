#pragma once
// The tray item and its menu. The menu is rebuilt each time it opens, so its
// texts follow the shortcuts and the recording state; the icon follows the
// recording state at once.
#include "core/Hotkey.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

class AppState;
class QMenu;
class QSystemTrayIcon;

// One row of the menu (or a separator), as data.
struct MenuRow
{
    enum class Command {
        separator, captureArea, captureWindow, captureFullScreen, captureScrolling, captureDelayed,
        startRecording, stopRecording, captureOCR, colorPicker, ruler, history, pinClipboard,
        endClickThrough, checkForUpdates, settings, quit
    };
    Command command = Command::separator;
    QString text;
    QString shortcut; // key equivalent shown beside the text ("Ctrl+,"), or empty
};

// The row text for an action's row: the text, then an em space and the
// shortcut when the action has one.
QString menuTitle(const QString &text, const Hotkey &hotkey);

// The rows, top to bottom. `hotkeyFor` gives each action's shortcut in effect.
// With `clickThroughPins` a row ends click-through for every pin: the way
// back where the window manager keeps Alt+click for itself.
QList<MenuRow> menuRows(const std::function<Hotkey(HotkeyAction)> &hotkeyFor, bool recording, bool updatesAvailable,
                        bool clickThroughPins = false);

class MenuBarMenu : public QObject
{
    Q_OBJECT
public:
    explicit MenuBarMenu(AppState &appState, QObject *parent = nullptr);
    ~MenuBarMenu() override;

    QSystemTrayIcon *trayIcon() const { return m_tray; }
    QMenu *menu() const { return m_menu; }
    // Rebuilds the rows (also done each time the menu opens).
    void rebuild();

private:
    void updateIcon(bool recording);
    void run(MenuRow::Command command);

    QPointer<AppState> m_appState;
    QSystemTrayIcon *m_tray;
    QMenu *m_menu;
};
