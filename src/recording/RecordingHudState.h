#pragma once
// What the heads-up display of a running recording shows: the elapsed time,
// whether it is paused, and the format. The session writes it; the display
// redraws on `changed`, which fires only when a value really changes.
#include "core/AppSettings.h"

#include <QObject>
#include <QString>

class RecordingHUDState : public QObject
{
    Q_OBJECT
public:
    explicit RecordingHUDState(QObject *parent = nullptr) : QObject(parent) {}

    QString elapsedText() const { return m_elapsedText; }
    bool isPaused() const { return m_paused; }
    RecordingFormat format() const { return m_format; }

    void setElapsedText(const QString &text);
    void setPaused(bool paused);
    void setFormat(RecordingFormat format);

signals:
    void changed();

private:
    QString m_elapsedText = QStringLiteral("00:00");
    bool m_paused = false;
    RecordingFormat m_format = RecordingFormat::mp4;
};

// "MM:SS" of whole seconds (truncated); minutes are not capped at 59, and
// zero, negative or non-finite values give "00:00".
QString elapsedText(double seconds);
