#pragma once
// The pins of the session: creates them (from a capture, a history entry or
// the clipboard), keeps them until they close, runs the Alt-hover monitors
// while some pin is click-through, and lets the pin under the pointer hold
// it while Alt is held. Pins live only in memory.
#include <QImage>
#include <QList>
#include <QObject>
#include <QDeadlineTimer>
#include <QPointer>
#include <QRectF>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class PinPanel;
class QTimer;
class ScreenshotManager;

class PinWindowManager : public QObject {
    Q_OBJECT
public:
    static PinWindowManager &shared();

    // Pins `image`. With a frame (global, logical pixels) the pin takes it;
    // without, the image's pixels at the scale of the display under the mouse,
    // centred there. No display at all: nothing happens.
    void pin(const QImage &image, std::optional<QRectF> frame = std::nullopt);
    // Pins the clipboard's PNG, else its TIFF; otherwise beeps and logs.
    void pinFromClipboard();

    // Open pins, oldest first. The manager owns them.
    const QList<PinPanel *> &panels() const { return m_panels; }
    // "no-panel", or "ignoresMouse=<first pin> monitors=<count>".
    QString debugStatus() const;
    int optionMonitorCount() const { return int(m_optionMonitors.size()); }

    bool hasClickThroughPin() const;
    // Every click-through pin takes the mouse again (the tray's way back).
    void endClickThrough();

    // How long a click-through pin stays solid after Alt is let go over it:
    // time to click its close button, right-click or double-click it
    // without Alt, which many window managers keep for themselves.
    static constexpr int solidAfterAltMs = 4000;

    // Close bookkeeping of every pin.
    void panelDidClose(PinPanel *panel);
    // Alt-hover machinery: monitors exist exactly while a pin is click-through.
    void refreshOptionMonitors();
    void installOptionMonitors();
    void removeOptionMonitors();
    void updateTemporarySolidity();
    // Alt was let go (seen desktop-wide): the pin under the pointer stays
    // solid for solidAfterAltMs.
    void altReleased();

    // The pin that holds the pointer because Alt is held over it, or null.
    // Window managers bind Alt+wheel (switch desktop) and Alt+buttons on
    // every frame; while a pin holds the pointer those bindings cannot fire
    // and the wheel fades the pin. Watched while any pin is open.
    PinPanel *heldPin() const;

    // Installed by AppState: the capture layer of the running app (settings,
    // save panel seam, history), or null. Without it a pin saves PNG with no
    // start folder and records no history.
    std::function<ScreenshotManager *()> captureLayer;
    // The alert sound; tests replace it.
    std::function<void()> beep;

signals:
    void panelsChanged();

private:
    PinWindowManager();
    void holdSolidAt(QPoint position);
    void refreshAltWatch();
    void holdPointerAt(QPoint position, bool alt);
    void releaseHeldPointer();
    PinPanel *pinTakingMouseAt(QPoint position) const;
    QList<PinPanel *> m_panels;
    std::vector<std::unique_ptr<QObject>> m_optionMonitors;
    std::unique_ptr<QObject> m_altWatch;
    QPointer<PinPanel> m_heldPin;
    QTimer *m_holdCheck = nullptr;
    bool m_altWasHeld = false;
    // The pin Alt was let go over, solid until the deadline or until the
    // pointer leaves it.
    QPointer<PinPanel> m_solidPin;
    QDeadlineTimer m_solidUntil;
};
