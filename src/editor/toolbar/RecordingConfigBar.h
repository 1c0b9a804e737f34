#pragma once
// The bar of the overlay's record mode: format, frame rate, quality,
// countdown, maximum length, sound, cursor, clicks and keys, and the start
// button. Every option is the stored "recording" section of the settings,
// written the moment it changes; without settings (no application) the bar
// shows the defaults and drops edits.
#include "core/AppSettings.h"

#include <QMap>
#include <QPushButton>
#include <QWidget>

#include <functional>

class PropertySeg;
class PropertyToggleChip;
class SettingsManager;
class ValueStepperChip;

class RecordingStartButton : public QPushButton
{
    Q_OBJECT
public:
    explicit RecordingStartButton(QWidget *parent);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

class RecordingConfigBar : public QWidget
{
    Q_OBJECT
public:
    // The start button's action: ends the overlay with a recording request.
    explicit RecordingConfigBar(std::function<void()> onStartRecording, QWidget *parent = nullptr);

    // The settings every bar reads and writes (set once by the application).
    static void setSettingsManager(SettingsManager *settings);
    static RecordingSettings settings();
    static void store(const RecordingSettings &settings);

    // The start button's action (nothing without a callback).
    void startRecording();

    // For tests: the controls by their "recording.<field>" key.
    ValueStepperChip *stepper(const QString &key) const;
    PropertyToggleChip *toggle(const QString &key) const;
    PropertySeg *formatChoice() const { return m_format; }
    PropertySeg *qualityChoice() const { return m_quality; }
    RecordingStartButton *startButton() const { return m_start; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void sync();
    std::function<void()> m_onStart;
    PropertySeg *m_format = nullptr;
    PropertySeg *m_quality = nullptr;
    ValueStepperChip *m_mp4Fps = nullptr;
    ValueStepperChip *m_gifFps = nullptr;
    QList<QWidget *> m_mp4Only;
    QMap<QString, QWidget *> m_byKey;
    RecordingStartButton *m_start = nullptr;
};
