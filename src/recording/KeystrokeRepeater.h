#pragma once
// The repeats of a held key for the keystroke overlay. The desktop's raw key
// events report a press once however long the key is held, while the
// keyboard types it again and again: the held key is shown again at the
// keyboard's own rate until it is released or another key is pressed (the
// keyboard repeats only the last key pressed).
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <optional>

class KeystrokeRepeater : public QObject
{
    Q_OBJECT
public:
    // `show` gets the text of each press and of each repeat.
    KeystrokeRepeater(int delayMs, int intervalMs, std::function<void(const QString &)> show,
                      QObject *parent = nullptr);

    // A press of `keycode`, with its text when it has one; `repeats` when the
    // keyboard repeats that key.
    void press(quint32 keycode, const std::optional<QString> &text, bool repeats);
    void release(quint32 keycode);

private:
    void repeat();
    int m_delayMs, m_intervalMs;
    std::function<void(const QString &)> m_show;
    QTimer m_timer;
    quint32 m_key = 0;
    QString m_text;
};
