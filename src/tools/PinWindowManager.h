#pragma once
// The pins of the session: creates them (from a capture, a history entry or
// the clipboard), keeps them until they close, and runs the Alt-hover
// monitors while some pin is click-through. Pins live only in memory.
#include <QImage>
#include <QList>
#include <QObject>
#include <QRectF>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class PinPanel;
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

    // Close bookkeeping of every pin.
    void panelDidClose(PinPanel *panel);
    // Alt-hover machinery: monitors exist exactly while a pin is click-through.
    void refreshOptionMonitors();
    void installOptionMonitors();
    void removeOptionMonitors();
    void updateTemporarySolidity();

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
    QList<PinPanel *> m_panels;
    std::vector<std::unique_ptr<QObject>> m_optionMonitors;
};
