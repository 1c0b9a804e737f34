#pragma once
// A temporary grab of the Escape key on the X root window. A countdown
// before a delayed capture must leave the keyboard focus with the window the
// user wants captured, yet Esc has to reach us: the passive grab delivers
// Escape presses to us whichever window has the focus, and only while this
// object lives. Without an X11 display (tests offscreen) it grabs nothing.
#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QVector>

class EscapeKeyGrab : public QObject, public QAbstractNativeEventFilter
{
    Q_OBJECT
public:
    explicit EscapeKeyGrab(QObject *parent = nullptr);
    ~EscapeKeyGrab() override;

    // True when the X server accepted the grab (another client may hold Escape).
    bool isActive() const { return m_active; }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

signals:
    void pressed();

private:
    void release();

    bool m_active = false;
    QVector<quint8> m_keycodes;
    quint32 m_root = 0;
};
