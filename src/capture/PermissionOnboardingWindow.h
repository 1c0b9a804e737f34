#pragma once
// The first-run window for a session where we cannot read the screen. On X11
// there is no permission to grant: capture works on an X11 display whose root
// window can be read. So the page explains that (for example that a Wayland
// session must be left for an X11 one), re-checks every 2 seconds, and once
// the screen can be read says that capture works. The next capture reads the
// screen afresh, so nothing needs a restart: the page only offers to go on.
#include "capture/OnboardingWindowHost.h"

#include <QTimer>
#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QVBoxLayout;
class ThemeButton;

class PermissionOnboardingView : public OnboardingPage
{
    Q_OBJECT
public:
    PermissionOnboardingView(bool previewDenied, std::function<void()> onClose, QWidget *parent = nullptr);

    bool previewDenied() const { return m_previewDenied; }
    bool granted() const { return m_granted; }
    bool requested() const { return m_requested; }
    QTimer *pollTimer() { return &m_timer; }

    // The primary button: check again now.
    void requestPermission();
    // The 2-second tick: switches to the "capture works" state once the screen can be read.
    void pollPermission();
    // When the page is shown after a relaunch that asked for it, checks again by itself.
    void resumeAfterRelaunch();

    // The buttons, for keyboard handling and tests.
    ThemeButton *primaryButton() const { return m_primary; }
    ThemeButton *continueButton() const { return m_continue; }
    ThemeButton *laterButton() const { return m_later; }
    QWidget *situationBox() const { return m_situationBox; }

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void rebuild();

    bool m_previewDenied;
    bool m_granted = false;
    bool m_requested = false;
    bool m_resumeChecked = false;
    std::function<void()> m_onClose;
    QTimer m_timer;
    QVBoxLayout *m_content = nullptr;
    QWidget *m_state = nullptr;
    ThemeButton *m_primary = nullptr;
    ThemeButton *m_continue = nullptr;
    ThemeButton *m_later = nullptr;
    QWidget *m_situationBox = nullptr;
};

class PermissionOnboardingWindow : public OnboardingWindowOwner
{
    Q_OBJECT
public:
    static PermissionOnboardingWindow &shared();

    // Opens the window; nothing at all happens while it is open.
    void show(bool previewDenied);
    void close();
    PermissionOnboardingView *view() const { return m_view; }

    // Whether the screen can be read now (the capture probe; tests replace it).
    static std::function<bool()> &probe();

private:
    QPointer<PermissionOnboardingView> m_view;
};
