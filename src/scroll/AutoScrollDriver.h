#pragma once
// Scrolls the content under a scrolling capture by itself: every 0.4 s one
// wheel click at the pointer, which it first puts inside the region. It stops
// on its own when the image has not grown for more than 2.2 s (the bottom of
// the page) or when the pointer leaves the region (the user takes over), and
// reports either once. Wheel clicks are sent only while it runs and the
// pointer is inside the region.
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QTimer>

#include <functional>

class AutoScrollDriver : public QObject {
    Q_OBJECT
public:
    static constexpr int tickMs = 400;
    static constexpr qint64 bottomAfterMs = 2200;

    // What the driver touches outside itself; tests give their own.
    struct Environment {
        std::function<qint64()> now;                 // milliseconds, monotonic
        std::function<QPoint()> pointer;             // global Qt coordinates
        std::function<void(QPoint)> movePointer;
        std::function<bool()> postWheelDown;         // false: nothing was sent
    };
    static Environment systemEnvironment();

    // `regionGlobal`: the captured region in global Qt coordinates.
    AutoScrollDriver(const QRect &regionGlobal, Environment environment, QObject *parent = nullptr);

    // Does nothing while running; otherwise both clocks restart, the pointer
    // comes into the region and the first click follows one tick later.
    void start();
    // From outside: no callback.
    void stop();
    bool isRunning() const { return m_running; }
    // The stitched image just grew.
    void noteGrowth();
    // One tick (the timer calls it; tests with a fake clock call it directly).
    void tick();

    QRect regionGlobal() const { return m_region; }
    int wheelClicksSent() const { return m_clicks; }

    std::function<void()> onBottom;
    std::function<void()> onTakeover;

private:
    QRect m_region;
    Environment m_env;
    QTimer m_timer;
    bool m_running = false;
    qint64 m_startedAt = 0;
    qint64 m_lastGrowth = 0;
    int m_clicks = 0;
};
