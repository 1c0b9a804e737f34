#pragma once
// The countdown before a delayed capture or a recording: a small panel in
// the middle of one display counts whole seconds down; Esc or a click on it
// cancels. The panel never takes the keyboard focus (the point of a delayed
// capture is to capture the window the user is working in), so Esc reaches
// us through a key grab held only while the countdown runs.
#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>
#include <chrono>
#include <functional>

class QScreen;
class EscapeKeyGrab;

// The number still to count, observed by the view.
class CountdownState : public QObject
{
    Q_OBJECT
public:
    explicit CountdownState(int remaining = 0, QObject *parent = nullptr) : QObject(parent), m_remaining(remaining) {}
    int remaining() const { return m_remaining; }
    void setRemaining(int value);

signals:
    void changed();

private:
    int m_remaining;
};

// The panel's content: number, message, the hint "点击或 Esc 取消".
class CountdownView : public QWidget
{
    Q_OBJECT
public:
    CountdownView(CountdownState *state, const QString &message, std::function<void()> onCancel,
                  QWidget *parent = nullptr);
    QString message() const { return m_message; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

public:
    // The number's change, 0 (the old number) to 1 (the new one): a short
    // roll downwards, eased in and out over 0.12 s.
    double transitionProgress() const { return m_progress; }
    static constexpr int transitionMs = 120;

private:
    void startTransition();

    QPointer<CountdownState> m_state;
    QString m_message;
    std::function<void()> m_onCancel;
    QString m_shown;       // the number on screen
    QString m_previous;    // the number rolling out
    double m_progress = 1;
    QPointer<QVariantAnimation> m_roll;
};

// The floating, non-activating window that holds the view.
class CountdownPanel : public QWidget
{
    Q_OBJECT
public:
    explicit CountdownPanel(QWidget *parent = nullptr);
    std::function<void()> onCancel;

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

class DelayedCaptureCountdown : public QObject
{
    Q_OBJECT
public:
    explicit DelayedCaptureCountdown(QObject *parent = nullptr);
    ~DelayedCaptureCountdown() override;

    // Counts `seconds` down on `screen` with `message` under the number.
    // True when it ran out, false when the user cancelled. A cancel takes
    // effect at the end of the second being shown.
    QCoro::Task<bool> run(int seconds, QScreen *screen, QString message);

    // Both cancel paths (Esc, click) end here.
    void cancel() { m_cancelled = true; }
    bool cancelled() const { return m_cancelled; }

    // The panel while a run shows it (tests look at it).
    CountdownPanel *panel() const { return m_panel; }
    CountdownState *state() const { return m_state; }

    // One "second" of the count; tests shorten it.
    static void setStepForTesting(std::chrono::milliseconds step);

private:
    bool m_cancelled = false;
    QPointer<CountdownPanel> m_panel;
    QPointer<CountdownState> m_state;
};
