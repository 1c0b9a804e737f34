#include "recording/RecordingHudState.h"

#include <cmath>

void RecordingHUDState::setElapsedText(const QString &text)
{
    if (text == m_elapsedText)
        return;
    m_elapsedText = text;
    emit changed();
}

void RecordingHUDState::setPaused(bool paused)
{
    if (paused == m_paused)
        return;
    m_paused = paused;
    emit changed();
}

void RecordingHUDState::setFormat(RecordingFormat format)
{
    if (format == m_format)
        return;
    m_format = format;
    emit changed();
}

QString elapsedText(double seconds)
{
    if (!std::isfinite(seconds) || seconds <= 0 || seconds >= 9.2e18)
        return QStringLiteral("00:00");
    const qint64 whole = static_cast<qint64>(seconds);
    return QStringLiteral("%1:%2").arg(whole / 60, 2, 10, QLatin1Char('0')).arg(whole % 60, 2, 10, QLatin1Char('0'));
}
