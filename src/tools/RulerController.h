#pragma once
// The ruler over one display: a frozen image in a full-screen override-redirect
// window that holds the keyboard. Esc or a right-click closes it; Ctrl+C
// copies the reading (the drag's, else the snapped block's) and closes it.
// One ruler at a time: a second request while one is up is ignored.
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QScreen>

#include <memory>

class KeyableOverlayWindow;
class QKeyEvent;
class RulerModel;
class RulerOverlayView;

class RulerController : public QObject {
    Q_OBJECT
public:
    static RulerController &shared();

    void present(const QImage &image, QScreen *screen);
    void dismiss();
    // The key monitor's body: true when the key was the ruler's (consumed).
    bool handleKeyDown(QKeyEvent *event);
    // Copies the current reading and closes; with none, nothing happens.
    void copyReading();

    bool isPresented() const { return m_window != nullptr; }
    RulerModel *model() const { return m_model.get(); }
    KeyableOverlayWindow *window() const { return m_window; }
    RulerOverlayView *view() const;
    // Whether the key and right-click monitors are installed.
    bool hasMonitors() const { return m_keyMonitor && m_rightClickMonitor; }

private:
    RulerController() = default;
    KeyableOverlayWindow *m_window = nullptr;
    std::unique_ptr<RulerModel> m_model;
    bool m_keyMonitor = false;
    bool m_rightClickMonitor = false;
};
