#include "tools/PinWindowManager.h"

#include "capture/ClipboardImage.h"
#include "core/Log.h"
#include "core/ToastPresenter.h"
#include "platform/GlobalInputMonitor.h"
#include "platform/X11ToolWindows.h"
#include "tools/PinGeometry.h"
#include "tools/PinPanel.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QInputEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QPointer>
#include <QTimer>

namespace {

bool isAltKey(quint32 keycode)
{
    constexpr quint32 altLeft = 0xffe9, altRight = 0xffea, metaLeft = 0xffe7, metaRight = 0xffe8;
    const quint32 keysym = X11ToolWindows::unshiftedKeysym(keycode).value_or(0);
    return keysym == altLeft || keysym == altRight || keysym == metaLeft || keysym == metaRight;
}

// The global monitor: X11 tells us nothing about Alt or the pointer while they
// are over other programs' windows, so poll the server 30 times a second. A
// quick tap of Alt falls between two polls: its release comes from the
// desktop-wide key events.
class PointerPoll : public QObject {
public:
    PointerPoll(std::function<void()> tick, std::function<void()> altReleased)
    {
        m_timer.setInterval(33);
        QObject::connect(&m_timer, &QTimer::timeout, this, std::move(tick));
        m_timer.start();
        m_keys = GlobalInputMonitor::shared().addListener(
            GlobalInputMonitor::keyReleases, [altReleased = std::move(altReleased)](const GlobalInputEvent &e) {
                if (isAltKey(e.detail))
                    altReleased();
            });
    }
    ~PointerPoll() override
    {
        if (m_keys)
            GlobalInputMonitor::shared().removeListener(m_keys);
    }

private:
    QTimer m_timer;
    int m_keys = 0;
};

// The local monitor: our own mouse moves and modifier changes, passed on
// unchanged.
class LocalEventMonitor : public QObject {
public:
    explicit LocalEventMonitor(std::function<void()> handler) : m_handler(std::move(handler))
    {
        qApp->installEventFilter(this);
    }
    ~LocalEventMonitor() override
    {
        if (qApp)
            qApp->removeEventFilter(this);
    }
    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::MouseMove:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            m_handler();
            break;
        default:
            break;
        }
        return false;
    }

private:
    std::function<void()> m_handler;
};

// Watched while any pin is open, for the pointer hold: Alt pressed or let go
// anywhere on the desktop (raw key events, nothing is polled), the pointer
// entering a pin, and moving over one with Alt held. A pin that holds the
// pointer gets the moves from outside its frame as well.
class AltWatch : public QObject {
public:
    AltWatch(std::function<void()> update, std::function<bool()> holding)
        : m_update(std::move(update)), m_holding(std::move(holding))
    {
        m_keys = GlobalInputMonitor::shared().addListener(
            GlobalInputMonitor::keyPresses | GlobalInputMonitor::keyReleases, [this](const GlobalInputEvent &e) {
                if (isAltKey(e.detail))
                    m_update();
            });
        qApp->installEventFilter(this);
    }
    ~AltWatch() override
    {
        if (m_keys)
            GlobalInputMonitor::shared().removeListener(m_keys);
        if (qApp)
            qApp->removeEventFilter(this);
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Enter events carry no modifiers: ask the server on every entry.
        const bool entered = event->type() == QEvent::Enter;
        const bool moved = event->type() == QEvent::MouseMove
                           && ((static_cast<QInputEvent *>(event)->modifiers() & Qt::AltModifier) || m_holding());
        if ((entered || moved) && watched->isWidgetType()
            && qobject_cast<PinPanel *>(static_cast<QWidget *>(watched)->window()))
            m_update();
        return false;
    }

private:
    std::function<void()> m_update;
    std::function<bool()> m_holding;
    int m_keys = 0;
};

} // namespace

PinWindowManager::PinWindowManager()
{
    beep = [] { QApplication::beep(); };
    // While Alt is held over a pin, check now and then that it still is, so
    // that no lost event can leave the pointer taken, and take it when
    // another client held it a moment ago.
    m_holdCheck = new QTimer(this);
    m_holdCheck->setInterval(100);
    connect(m_holdCheck, &QTimer::timeout, this, &PinWindowManager::updateTemporarySolidity);
    if (qApp)
        connect(qApp, &QCoreApplication::aboutToQuit, this, &PinWindowManager::releaseHeldPointer);
}

PinWindowManager &PinWindowManager::shared()
{
    static PinWindowManager *instance = new PinWindowManager;
    return *instance;
}

void PinWindowManager::pin(const QImage &image, std::optional<QRectF> frame)
{
    if (image.isNull())
        return;
    QRectF rect;
    if (frame) {
        rect = *frame;
    } else {
        QScreen *screen = QGuiApplication::screenAt(QCursor::pos());
        if (!screen)
            screen = QGuiApplication::primaryScreen();
        if (!screen)
            return;
        rect = PinGeometry::centredFrame(QSizeF(image.size()), screen->devicePixelRatio(), QRectF(screen->geometry()));
    }
    QPointer<PinWindowManager> self(this);
    auto *panel = new PinPanel(image, rect, [self](PinPanel *p) {
        if (self)
            self->panelDidClose(p);
    });
    m_panels.append(panel);
    panel->orderFrontRegardless();
    refreshAltWatch();
    qCInfo(lcCapture, "Pinned image %ldx%ld, %ld pin(s) active", long(image.width()), long(image.height()),
           long(m_panels.size()));
    emit panelsChanged();
}

void PinWindowManager::pinFromClipboard()
{
    const std::optional<QImage> image = ClipboardImage::current();
    if (!image) {
        if (beep)
            beep();
        // Most desktops keep the bell silent: say it as well.
        ToastPresenter::shared().show(QStringLiteral("剪贴板中没有图片"), QStringLiteral("exclamationmark.triangle.fill"));
        qCInfo(lcCapture, "Pin from clipboard: no image available");
        return;
    }
    pin(*image);
}

QString PinWindowManager::debugStatus() const
{
    if (m_panels.isEmpty())
        return QStringLiteral("no-panel");
    return QStringLiteral("ignoresMouse=%1 monitors=%2")
        .arg(m_panels.first()->ignoresMouseEvents() ? QStringLiteral("true") : QStringLiteral("false"))
        .arg(m_optionMonitors.size());
}

void PinWindowManager::panelDidClose(PinPanel *panel)
{
    if (!m_panels.removeAll(panel))
        return;
    if (panel == m_heldPin)
        releaseHeldPointer();
    refreshOptionMonitors();
    refreshAltWatch();
    // Released once its own event (the click, the key) has finished.
    panel->deleteLater();
    emit panelsChanged();
}

bool PinWindowManager::hasClickThroughPin() const
{
    return std::any_of(m_panels.cbegin(), m_panels.cend(),
                       [](const PinPanel *p) { return p->state().isClickThrough(); });
}

void PinWindowManager::endClickThrough()
{
    const QList<PinPanel *> panels = m_panels;
    for (PinPanel *panel : panels)
        if (panel->state().isClickThrough())
            panel->toggleClickThrough();
}

void PinWindowManager::refreshOptionMonitors()
{
    const bool anyClickThrough = hasClickThroughPin();
    if (anyClickThrough && m_optionMonitors.empty())
        installOptionMonitors();
    else if (!anyClickThrough && !m_optionMonitors.empty())
        removeOptionMonitors();
}

void PinWindowManager::installOptionMonitors()
{
    QPointer<PinWindowManager> self(this);
    auto update = [self] {
        if (self)
            self->updateTemporarySolidity();
    };
    auto altReleased = [self] {
        if (self)
            self->altReleased();
    };
    m_optionMonitors.push_back(std::make_unique<PointerPoll>(update, altReleased));
    m_optionMonitors.push_back(std::make_unique<LocalEventMonitor>(update));
}

void PinWindowManager::removeOptionMonitors()
{
    m_optionMonitors.clear();
    m_altWasHeld = false;
    m_solidPin = nullptr;
}

void PinWindowManager::holdSolidAt(QPoint position)
{
    // Alt let go over a pin: it stays solid a while, so that a plain click,
    // right-click or double-click reaches it.
    m_solidPin = nullptr;
    for (PinPanel *panel : std::as_const(m_panels))
        if (panel->state().isClickThrough() && panel->frameGeometry().contains(position))
            m_solidPin = panel;
    m_solidUntil = QDeadlineTimer(solidAfterAltMs);
}

void PinWindowManager::altReleased()
{
    if (const auto pointer = X11ToolWindows::queryPointer())
        holdSolidAt(pointer->position);
    else
        holdSolidAt(QCursor::pos());
    m_altWasHeld = false;
    updateTemporarySolidity();
}

void PinWindowManager::updateTemporarySolidity()
{
    // The state now, from the server, not from whatever event woke us.
    QPoint position;
    bool alt = false;
    if (const auto pointer = X11ToolWindows::queryPointer()) {
        position = pointer->position;
        alt = pointer->altHeld;
    } else {
        position = QCursor::pos();
        alt = QGuiApplication::queryKeyboardModifiers().testFlag(Qt::AltModifier);
    }
    const QList<PinPanel *> panels = m_panels;
    if (m_altWasHeld && !alt)
        holdSolidAt(position);
    m_altWasHeld = alt;
    if (m_solidPin && (m_solidUntil.hasExpired() || !m_solidPin->frameGeometry().contains(position)))
        m_solidPin = nullptr;
    for (PinPanel *panel : panels) {
        if (!panel->state().isClickThrough())
            continue;
        const bool over = panel->frameGeometry().contains(position);
        panel->setTemporarilySolid((alt && over) || panel == m_solidPin);
    }
    holdPointerAt(position, alt);
}

PinPanel *PinWindowManager::heldPin() const
{
    return m_heldPin;
}

void PinWindowManager::refreshAltWatch()
{
    if (!m_panels.isEmpty() && !m_altWatch) {
        QPointer<PinWindowManager> self(this);
        m_altWatch = std::make_unique<AltWatch>(
            [self] {
                if (self)
                    self->updateTemporarySolidity();
            },
            [self] { return self && self->m_heldPin; });
    } else if (m_panels.isEmpty() && m_altWatch) {
        m_altWatch.reset();
        releaseHeldPointer();
    }
}

PinPanel *PinWindowManager::pinTakingMouseAt(QPoint position) const
{
    QList<PinPanel *> under;
    for (PinPanel *panel : m_panels)
        if (panel->isVisible() && !panel->ignoresMouseEvents() && panel->frameGeometry().contains(position))
            under.append(panel);
    if (under.size() > 1) {
        // Overlapping pins: the one the user sees, whichever was raised last.
        auto *top = qobject_cast<PinPanel *>(QApplication::topLevelAt(position));
        if (top && under.contains(top))
            return top;
    }
    return under.isEmpty() ? nullptr : under.last();
}

void PinWindowManager::holdPointerAt(QPoint position, bool alt)
{
    PinPanel *target = alt ? pinTakingMouseAt(position) : nullptr;
    if (target != m_heldPin)
        releaseHeldPointer();
    if (!target)
        return;
    // Taken again while Alt stays held: a menu of the pin or a move by the
    // window manager may have had the pointer meanwhile. Refused while some
    // other client holds it: the check tries again shortly.
    m_holdCheck->start();
    if (target->holdPointer())
        m_heldPin = target;
}

void PinWindowManager::releaseHeldPointer()
{
    m_holdCheck->stop();
    if (PinPanel *held = m_heldPin)
        held->releasePointer();
    m_heldPin = nullptr;
}
