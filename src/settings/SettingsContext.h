#pragma once
// What the settings pages may reach of the application. AppState fills one in
// (AppState::makeSettingsContent); tests fill one with fakes. Every hook may be
// left empty: a page then leaves the control out or does nothing.
#include "core/Hotkey.h"

#include <QImage>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

class HistoryStore;
class SettingsManager;
class QWidget;

struct SettingsContext
{
    SettingsManager *settings = nullptr;
    HistoryStore *historyStore = nullptr;

    // --- Shortcuts ----------------------------------------------------------
    // False when the desktop refused the combination (the old one stays).
    std::function<bool(HotkeyAction, const Hotkey &)> rebindHotkey;
    // False when the letter cannot be an overlay letter.
    std::function<bool(HotkeyAction, const std::optional<QString> &)> rebindSelectionKey;
    std::function<void()> resetHotkeys;
    // Lets every global grab go while the recorder is armed (true) and grabs
    // them again (false).
    std::function<void(bool suspended)> suspendHotkeyGrabs;
    // Symbols of an X key on each level (see X11KeyboardLayout); tests give a layout.
    std::function<QList<quint32>(quint32 keycode)> keysymsOfKeycode;

    // --- General ------------------------------------------------------------
    std::function<void(bool)> setLaunchAtLogin;
    std::function<bool()> screenAccessPreflight;
    std::function<void()> showPermissionOnboarding;

    // --- Screenshot ---------------------------------------------------------
    // Returns the chosen folder, or nothing when cancelled.
    std::function<std::optional<QString>(QWidget *parent, const QString &startFolder)> chooseFolder;

    // --- History ------------------------------------------------------------
    std::function<void(const QString &message, const QString &icon)> showToast;
    // False when the desktop has no program to open it with.
    std::function<bool(const QUrl &)> openUrl;
    // Shows a file (or a folder) in the file manager; `done` is told whether
    // anything could show it (it may answer later).
    std::function<void(const QString &path, std::function<void(bool shown)> done)> revealInFileManager;
    std::function<void(const QImage &)> copyImage;
    std::function<void(const QImage &)> pinImage;
    std::function<void(const QImage &)> openInEditor;
    // Asks a yes/no question with one destructive button; true on confirm.
    std::function<bool(QWidget *parent, const QString &title, const QString &confirmText)> confirm;

    // --- About --------------------------------------------------------------
    QString version;      // "" shows "-"
    QString buildNumber;  // "" shows "0"
    QUrl websiteUrl;      // empty hides the row
    QString supportEmail; // empty hides the row
    QString dataDirectory;
    bool updatesConfigured = false;
    std::function<void()> checkForUpdates;
    std::function<bool()> automaticUpdateCheck;
    std::function<void(bool)> setAutomaticUpdateCheck;
};
