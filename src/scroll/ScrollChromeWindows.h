#pragma once
// The three windows that stand around a scrolling capture: the border ring,
// the heads-up panel (status, stitched height, the automatic switch,
// "取消" and "完成") and the growing preview. All are dark, stay on top, never
// take the focus, show on every desktop and carry the title
// "quorvel.scroll-chrome". Each is shaped so that none of its pixels lies in
// the stream's cut-out (see ScrollChromeLayout).
#include "ui/FloatingPanel.h"

#include <QAbstractButton>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <functional>

class ChromePanel;
class QLabel;
class ScrollHUDState;
class ThemeButton;

inline const QString scrollChromeTitle = QStringLiteral("quorvel.scroll-chrome");

// The accent ring just outside the stream; clicks fall through it.
class ScrollBorderWindow : public QWidget {
    Q_OBJECT
public:
    // `cutout` in global points.
    explicit ScrollBorderWindow(const QRect &cutout);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QRect m_cutout;
};

// The automatic-scrolling switch of the heads-up panel.
class AutoScrollSwitch : public QAbstractButton {
    Q_OBJECT
public:
    explicit AutoScrollSwitch(ScrollHUDState *state, QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void sync();
    QPointer<ScrollHUDState> m_state;
};

class ScrollHudPanel : public FloatingPanel {
    Q_OBJECT
public:
    ScrollHudPanel(ScrollHUDState *state, std::function<void()> onToggleAuto, std::function<void()> onCancel,
                   std::function<void()> onDone);

    // Size of the visible panel, and the room its shadow takes around it.
    QSize visibleSize() const;
    QMargins shadowMargins() const;
    AutoScrollSwitch *autoSwitch() const { return m_switch; }
    ThemeButton *cancelButton() const { return m_cancel; }
    ThemeButton *doneButton() const { return m_done; }

private:
    void sync();

    QPointer<ScrollHUDState> m_state;
    ChromePanel *m_panel = nullptr;
    QLabel *m_status = nullptr;
    QLabel *m_height = nullptr;
    AutoScrollSwitch *m_switch = nullptr;
    ThemeButton *m_cancel = nullptr;
    ThemeButton *m_done = nullptr;
};

// The long image so far, newest rows in view; clicks fall through it.
class ScrollPreviewWindow : public QWidget {
    Q_OBJECT
public:
    ScrollPreviewWindow(ScrollHUDState *state, int panelHeight);
    QMargins shadowMargins() const;

private:
    class Picture;
    QPointer<ScrollHUDState> m_state;
    ChromePanel *m_panel = nullptr;
    QLabel *m_height = nullptr;
};

// Sets what every chrome window shares (title, dark appearance, sticky) and
// its shape: its own rectangle less `cutout` (global points).
void prepareScrollChrome(QWidget *window, const QRect &globalGeometry, const QRect &cutout);
