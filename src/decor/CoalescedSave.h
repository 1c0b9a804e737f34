#pragma once
// Writes a file at most once per interval while edits keep coming: a slider
// drag or typing would otherwise rewrite (and sync to disk) the whole file on
// every step. The first change starts the interval; the write at its end
// takes everything changed meanwhile. A pending write also happens on
// flush(), when this object is destroyed and when the application quits.
#include <QObject>
#include <QTimer>
#include <functional>

class CoalescedSave : public QObject {
    Q_OBJECT
public:
    static constexpr int kIntervalMs = 250;

    explicit CoalescedSave(std::function<void()> write, QObject *parent = nullptr);
    ~CoalescedSave() override;

    bool isPending() const { return m_pending; }
    // Marks a change; the write follows within the interval.
    void schedule();
    // Writes a pending change now.
    void flush();
    // Forgets a pending change (the caller has just written everything).
    void cancel();

private:
    std::function<void()> m_write;
    QTimer m_timer;
    bool m_pending = false;
};
