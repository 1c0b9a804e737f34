#pragma once
// The quick-start window, shown once after the first start: where the app
// lives (the system tray), five shortcuts and what they do, and a button that
// takes a first capture at once.
#include "capture/OnboardingWindowHost.h"
#include "core/Hotkey.h"

#include <QList>
#include <QPair>
#include <functional>
#include <optional>

class ThemeButton;

class QuickStartView : public OnboardingPage
{
    Q_OBJECT
public:
    explicit QuickStartView(std::function<void(bool tryCapture)> onClose, QWidget *parent = nullptr);
    ThemeButton *startButton() const { return m_start; }
    ThemeButton *tryButton() const { return m_try; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    std::function<void(bool)> m_onClose;
    ThemeButton *m_start = nullptr;
    ThemeButton *m_try = nullptr;
};

// The five rows (key caps, description), in order: one cap per key of a
// combination ("Ctrl", "Super", "A").
QList<QPair<QStringList, QString>> quickStartShortcutRows();

class QuickStartWindow : public OnboardingWindowOwner
{
    Q_OBJECT
public:
    static QuickStartWindow &shared();

    // Opens the window; with `markSeen` first writes "quorvel.quickstart.seen".
    // Nothing at all happens while the window is open.
    void show(bool markSeen);
    // Closes the window; with `tryCapture`, then starts the try-it capture.
    void close(bool tryCapture);
    QuickStartView *view() const { return m_view; }

    // Installed by the application state: the shortcut in effect for an action
    // (none installed: the built-in defaults are shown), and the ordinary
    // region capture with its permission and recording checks.
    std::function<std::optional<Hotkey>(HotkeyAction)> hotkeyFor;
    std::function<void()> runTryItCapture;

private:
    QPointer<QuickStartView> m_view;
};
