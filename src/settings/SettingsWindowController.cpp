#include "settings/SettingsWindowController.h"

#include "core/AppWindows.h"
#include "core/UserDefaults.h"
#include "platform/X11CurrentDesktop.h"
#include "platform/X11Windows.h"
#include "ui/Appearance.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>

#include <cmath>

std::optional<QSize> parseSettingsSize(const QString &text)
{
    const int x = text.indexOf(QLatin1Char('x'));
    if (x < 0)
        return std::nullopt;
    bool okW = false, okH = false;
    const double w = text.left(x).toDouble(&okW);
    const double h = text.mid(x + 1).toDouble(&okH);
    if (!okW || !okH || !std::isfinite(w) || !std::isfinite(h))
        return std::nullopt;
    // X11 sizes are 16-bit; below the minimum the sidebar and the pages do not fit.
    const auto clampSide = [](double v, int min) { return int(std::lround(std::clamp(v, double(min), 32767.0))); };
    return QSize(clampSide(w, 780), clampSide(h, 520));
}

SettingsWindowController::SettingsWindowController(std::function<QWidget *()> makeContent, UserDefaults *defaults)
    : makeContent(std::move(makeContent)), m_defaults(defaults)
{
    // A drag sends a move per pixel: write once it has settled.
    m_saveTimer.setSingleShot(true);
    m_saveTimer.setInterval(300);
    connect(&m_saveTimer, &QTimer::timeout, this, [this] { saveGeometry(); });
}

SettingsWindowController::~SettingsWindowController()
{
    if (window)
        window->removeEventFilter(this);
    delete window.data();
}

void SettingsWindowController::build()
{
    window = makeContent ? makeContent() : nullptr;
    if (!window)
        return;
    // Closing only hides: the controller keeps its window for the next show().
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->setMinimumSize(780, 520);
    applyAppearanceSwitch(window);

    const auto centre = [this](QSize size) {
        window->resize(size);
        if (QScreen *screen = QGuiApplication::primaryScreen()) {
            QRect frame(QPoint(), size);
            frame.moveCenter(screen->availableGeometry().center());
            window->move(frame.topLeft());
        }
    };
    if (const auto size = parseSettingsSize(qEnvironmentVariable("QUORVEL_SETTINGS_SIZE"))) {
        centre(*size); // a fixed size for this run: neither restored nor saved
    } else {
        const QByteArray saved = m_defaults ? QByteArray::fromBase64(m_defaults->value(frameKey).toString().toLatin1())
                                            : QByteArray();
        if (saved.isEmpty() || !window->restoreGeometry(saved))
            centre(defaultContentSize);
        m_autosave = m_defaults != nullptr;
    }
    window->installEventFilter(this);
}

void SettingsWindowController::show()
{
    if (!window) {
        build();
        if (!window)
            return;
        AppWindows::markAsAppWindow(window);
    }
    window->winId(); // a native window to move before it maps
    X11CurrentDesktop::moveToCurrentDesktop(window);
    // A minimised window is still "visible" to Qt, so show() alone leaves it
    // iconic, and Qt holds back the activation of a window the window manager
    // has unmapped (after the first time it may not even know the window is
    // minimised). On a desktop without a task bar the window could not be
    // reached at all: ask the window manager itself, which also de-iconifies.
    if (window->isMinimized())
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();
    X11Windows::activateWindow(quint32(window->winId()));
}

bool SettingsWindowController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == window && m_autosave) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
            if (window->isVisible())
                m_saveTimer.start();
            break;
        case QEvent::Hide:
            m_saveTimer.stop();
            saveGeometry();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void SettingsWindowController::saveGeometry()
{
    if (!window || !m_defaults || !m_autosave)
        return;
    const QString value = QString::fromLatin1(window->saveGeometry().toBase64());
    if (m_defaults->value(frameKey).toString() != value)
        m_defaults->setValue(frameKey, value);
}
