#pragma once
// The heads-up display of a running recording: status dot, elapsed time,
// format badge, and the pause or resume, stop and cancel buttons, on a
// capsule. With room for a shadow (`shadowMargin` > 0) it draws one around
// the capsule; a window without a compositor uses no margin and is cut to
// the capsule instead.
#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include <functional>

class RecordingHUDState;

class RecordingHudButton : public QPushButton
{
    Q_OBJECT
public:
    RecordingHudButton(const QString &symbol, bool danger, QWidget *parent);
    void setSymbol(const QString &symbol);
    QString symbol() const { return m_symbol; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_symbol;
    bool m_danger;
};

class RecordingHudView : public QWidget
{
    Q_OBJECT
public:
    RecordingHudView(RecordingHUDState *state, int shadowMargin, QWidget *parent = nullptr);
    std::function<void()> onTogglePause, onStop, onCancel;

    QSize sizeHint() const override;
    // The capsule inside the view.
    QRect capsuleRect() const;
    RecordingHudButton *pauseButton() const { return m_pause; }
    RecordingHudButton *stopButton() const { return m_stop; }
    RecordingHudButton *cancelButton() const { return m_cancel; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void sync();
    QSize capsuleSize() const;
    QPointer<RecordingHUDState> m_state;
    int m_margin;
    RecordingHudButton *m_pause, *m_stop, *m_cancel;
};
