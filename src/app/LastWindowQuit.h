#pragma once
// Ends the app when its last own window closes, if the user turned off
// running in the background. Only the windows marked by AppWindows count, so
// closing a file dialog or an alert never ends the app; and a quit waits for
// the writes in flight, so a capture being saved is never cut off.
#include <QObject>

#include <functional>

class LastWindowQuit : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        std::function<bool()> keepRunning;      // the user's background setting
        std::function<int()> writesInFlight;    // saves still being written
        std::function<void()> quit;
    };
    explicit LastWindowQuit(Hooks hooks, QObject *parent = nullptr);
    ~LastWindowQuit() override;

    // A write ended: a quit that waited for it goes ahead now.
    void writeFinished();
    bool quitPending() const { return m_pending; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void check();

    Hooks m_hooks;
    bool m_pending = false;
    bool m_quit = false;
};
