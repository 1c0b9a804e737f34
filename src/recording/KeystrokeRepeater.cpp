/*
 * A press shows its text once; for a repeating key, a timer shows it again after the delay and
 * then every interval, until that key is released or another key is pressed.
 */
#include "recording/KeystrokeRepeater.h"

KeystrokeRepeater::KeystrokeRepeater(int delayMs, int intervalMs, std::function<void(const QString &)> show,
                                     QObject *parent)
    : QObject(parent), m_delayMs(delayMs), m_intervalMs(intervalMs), m_show(std::move(show))
{
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &KeystrokeRepeater::repeat);
}

void KeystrokeRepeater::press(quint32 keycode, const std::optional<QString> &text, bool repeats)
{
    // Any new press, even one without text, ends the repeats of the previous key.
    m_timer.stop();
    if (!text)
        return;
    m_show(*text);
    if (!repeats || m_delayMs <= 0 || m_intervalMs <= 0)
        return;
    m_key = keycode;
    m_text = *text;
    m_timer.start(m_delayMs);
}

void KeystrokeRepeater::release(quint32 keycode)
{
    if (keycode == m_key)
        m_timer.stop();
}

void KeystrokeRepeater::repeat()
{
    // The first timeout waits the delay; after it, repeats come every interval.
    m_timer.setInterval(m_intervalMs);
    m_show(m_text);
}
