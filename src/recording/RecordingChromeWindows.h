#pragma once
// The windows around a running recording, and the desktop input they show:
// - the border: a red ring just outside the recorded pixels (XShape);
// - the heads-up display: time, format, pause, stop, cancel (outside the
//   region, 20 below or above it);
// - the click ripples over the region (when clicks are shown);
// - the keystroke bar at the bottom of the region (when keys are shown).
// All are override-redirect: exact place, no focus, never moved by the window
// manager. Only the heads-up display takes clicks. The ripples and the
// keystroke bar lie over the region and so are recorded by the root grab.
#include "recording/KeystrokeRepeater.h"
#include "recording/RecordingSessionManager.h"

#include <QPointer>
#include <QRegion>
#include <QWidget>

#include <memory>

class ClickRippleModel;
class KeystrokeModel;
class KeystrokeNamer;
class RecordingHudView;

class ClickRippleView : public QWidget
{
    Q_OBJECT
public:
    // `fade`: rings fade out as they grow (needs a compositor); without it the
    // window is cut to the rings each frame, so they grow but cannot fade.
    ClickRippleView(ClickRippleModel *model, bool fade, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void frame();
    QPointer<ClickRippleModel> m_model;
    bool m_fade;
    class QTimer *m_animation;
    QRegion m_lastRings;
};

class KeystrokeView : public QWidget
{
    Q_OBJECT
public:
    // `translucent` (a compositor runs): the capsule fades in and out over
    // fadeMs; otherwise it appears and goes at once.
    KeystrokeView(KeystrokeModel *model, bool translucent, QWidget *parent = nullptr);
    static constexpr int fadeMs = 150;
    QRect capsuleRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void sync();
    void fadeTo(double opacity);
    QPointer<KeystrokeModel> m_model;
    bool m_translucent;
    class QVariantAnimation *m_fade;
};

class RecordingChromeWindows : public RecordingChrome
{
public:
    explicit RecordingChromeWindows(const RecordingChromeRequest &request);
    ~RecordingChromeWindows() override;

    QWidget *border() const { return m_border.get(); }
    QWidget *hud() const { return m_hud.get(); }
    QWidget *ripples() const { return m_ripples.get(); }
    QWidget *keystrokes() const { return m_keys.get(); }
    ClickRippleModel *rippleModel() const { return m_rippleModel.get(); }
    KeystrokeModel *keystrokeModel() const { return m_keyModel.get(); }

private:
    void listen();
    RecordingChromeRequest m_request;
    std::unique_ptr<ClickRippleModel> m_rippleModel;
    std::unique_ptr<KeystrokeModel> m_keyModel;
    std::unique_ptr<KeystrokeNamer> m_namer;
    std::unique_ptr<KeystrokeRepeater> m_repeater;
    std::unique_ptr<QWidget> m_border, m_hud, m_ripples, m_keys;
    int m_buttonListener = 0, m_keyListener = 0;
};

// The factory the session uses on the desktop.
std::unique_ptr<RecordingChrome> makeRecordingChromeWindows(const RecordingChromeRequest &request);
