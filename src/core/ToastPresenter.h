#pragma once
// The single short message window: a dark capsule with a symbol (or a colour
// swatch) and a text, near the bottom of the screen under the mouse. A new
// toast replaces the current one at once; each closes by itself after 1.6 s,
// or 3.4 s for the error symbols. It never takes focus or input.
#include <QColor>
#include <QObject>

#include <functional>
#include <QPointer>
#include <QRect>
#include <QSet>
#include <QString>
#include <QWidget>
#include <optional>

class QScreen;
class QTimer;

class QPainter;
class QRectF;

class ToastPresenter : public QObject {
    Q_OBJECT
public:
    static ToastPresenter &shared();

    // Symbols that make a toast an error toast (exact names).
    static const QSet<QString> &errorIcons();
    static bool isErrorIcon(const QString &icon) { return errorIcons().contains(icon); }
    // 3400 ms for an error symbol, 1600 ms otherwise.
    static int displayDurationMs(const QString &icon);

    // Any thread; the toast is always built and shown on the GUI thread
    // (at once there, queued from elsewhere). Returns at once.
    void show(const QString &text, const QString &icon, std::optional<QColor> swatch = std::nullopt);

    // The toast on screen, if any (tests, the developer harness).
    QWidget *window() const { return m_window.data(); }
    // The window frame of a toast whose visible capsule has the given size and
    // which keeps `margin` clear around it (room for the shadow): centred on
    // the screen's full frame, the capsule's lower edge 160 px above the
    // screen's bottom. With no screen, at the origin.
    static QRect placement(const QSize &capsuleSize, int margin, QScreen *screen);
    // The capsule's clear margin when windows can be translucent (compositor
    // running); 0 for an opaque, shaped window.
    static int marginForCurrentDesktop();
    // The screen under the mouse pointer, else the primary screen.
    static QScreen *screenUnderMouse();

    // Draws the floating-panel drop shadow of `shape` (rounded by `radius`)
    // where windows are translucent. The shared controls' chrome does this;
    // it lives above this library, so the app installs it here. Without it a
    // plain layered shadow is drawn.
    std::function<void(QPainter &, const QRectF &shape, double radius)> paintShadow;

signals:
    // A toast was shown / went away (tests, harness).
    void shown(const QString &text, const QString &icon);
    void dismissed();

private:
    ToastPresenter() = default;
    void dismiss();

    QPointer<QWidget> m_window;
    QPointer<QTimer> m_dismissTimer;
};
