#include "tools/PinPanel.h"

#include "capture/ClipboardImage.h"
#include "capture/ScreenshotManager.h"
#include "core/SettingsManager.h"
#include "core/ToastPresenter.h"
#include "platform/X11ToolWindows.h"
#include "platform/XdgPaths.h"
#include "tools/PinContentView.h"
#include "tools/PinGeometry.h"
#include "tools/PinKeys.h"
#include "tools/PinSaving.h"
#include "tools/PinWindowManager.h"
#include "ui/Appearance.h"
#include "ui/ChromeBackground.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QScreen>
#include <QWheelEvent>
#include <QWindow>

#include <cmath>

PinPanel::PinPanel(const QImage &image, const QRectF &frame, std::function<void(PinPanel *)> onClose)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      m_image(image), m_baseSize(frame.size()), m_onClose(std::move(onClose)), m_frame(frame)
{
    setWindowTitle(QStringLiteral("贴图"));
    setAccessibleName(QStringLiteral("贴图"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_DeleteOnClose, false);
    setFocusPolicy(Qt::StrongFocus);
    // Floating tool windows are always dark.
    setForcedAppearance(this, Appearance::dark);
    m_translucent = setTranslucentWhereComposited(this);

    QPointer<PinPanel> self(this);
    PinContentView::Actions actions;
    actions.onCopy = [self] { if (self) self->copyImage(); };
    actions.onSave = [self] { if (self) self->saveImage(); };
    actions.onToggleClickThrough = [self] { if (self) self->toggleClickThrough(); };
    actions.onClose = [self] { if (self) self->closePin(); };
    m_content = new PinContentView(image, &m_state, std::move(actions), this);
    m_content->setTranslucentWindow(m_translucent);

    m_settle.setSingleShot(true);
    m_settle.setInterval(150);
    connect(&m_settle, &QTimer::timeout, this, [this] { m_content->setFastScaling(false); });

    // An image larger than an X11 window can be starts at the zoom that fits.
    m_zoom = PinGeometry::initialZoom(m_baseSize, displayScale());
    applyFrame(PinGeometry::frameForZoom(m_frame, m_baseSize, m_zoom));

    createWinId();
    X11ToolWindows::makeSticky(windowHandle());
}

PinPanel::~PinPanel() = default;

double PinPanel::displayScale() const
{
    QScreen *screen = QGuiApplication::screenAt(m_frame.center().toPoint());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->devicePixelRatio() : 1.0;
}

void PinPanel::applyFrame(const QRectF &frame)
{
    m_frame = frame;
    const QRect rounded(QPoint(int(std::lround(frame.x())), int(std::lround(frame.y()))),
                        QSize(std::max(1, int(std::lround(frame.width()))), std::max(1, int(std::lround(frame.height())))));
    setGeometry(rounded);
    m_content->setGeometry(QRect(QPoint(0, 0), rounded.size()));
}

void PinPanel::moveEvent(QMoveEvent *event)
{
    // Moved by the user (or the window manager): the exact frame follows.
    const QPoint rounded(int(std::lround(m_frame.x())), int(std::lround(m_frame.y())));
    if (pos() != rounded)
        m_frame.moveTopLeft(QPointF(pos()));
    QWidget::moveEvent(event);
}

void PinPanel::orderFrontRegardless()
{
    show();
    raise();
}

bool PinPanel::ignoresMouseEvents() const
{
    if (const QWindow *w = windowHandle())
        return w->flags().testFlag(Qt::WindowTransparentForInput);
    return m_ignoresMouse;
}

void PinPanel::setIgnoresMouseEvents(bool ignore)
{
    m_ignoresMouse = ignore;
    // On the native window only: it empties (or restores) the window's XShape
    // input region in place, where QWidget::setWindowFlags would re-create it.
    if (QWindow *w = windowHandle())
        w->setFlag(Qt::WindowTransparentForInput, ignore);
}

bool PinPanel::holdPointer()
{
    // An open menu holds the pointer already (taking it would leave the menu
    // deaf), and a modal dialog blocks the pin.
    QWindow *w = windowHandle();
    if (!w || !isVisible() || QApplication::activePopupWidget() || QGuiApplication::modalWindow()
        || !w->setMouseGrabEnabled(true))
        return false;
    m_holdsPointer = true;
    return true;
}

void PinPanel::releasePointer()
{
    if (!m_holdsPointer)
        return;
    m_holdsPointer = false;
    // A menu opened from the pin took the pointer over and gives it back
    // when it closes: letting go now would take it from the menu.
    if (QApplication::activePopupWidget())
        return;
    if (QWindow *w = windowHandle())
        w->setMouseGrabEnabled(false);
}

void PinPanel::hideEvent(QHideEvent *event)
{
    // The server drops a grab whose window is unmapped; let go in any case.
    releasePointer();
    QWidget::hideEvent(event);
}

void PinPanel::wheelEvent(QWheelEvent *event)
{
    scrollWheel(event);
}

void PinPanel::scrollWheel(QWheelEvent *event)
{
    event->accept();
    const double dy = PinGeometry::wheelDelta(event->pixelDelta(), event->angleDelta());
    if (!PinGeometry::isSignificant(dy))
        return;
    if (event->modifiers() & Qt::AltModifier) {
        m_state.setOpacity(PinGeometry::opacityBy(m_state.opacity(), dy));
        return;
    }
    const double scale = displayScale();
    m_zoom = PinGeometry::zoomedBy(m_zoom, dy, PinGeometry::lowerZoom(m_baseSize, scale),
                                   PinGeometry::upperZoom(m_baseSize, scale));
    // Fast scaling while the wheel turns, smooth once it rests.
    m_content->setFastScaling(true);
    m_settle.start();
    applyFrame(PinGeometry::frameForZoom(m_frame, m_baseSize, m_zoom));
}

void PinPanel::keyPressEvent(QKeyEvent *event)
{
    if (!handleKey(event))
        QWidget::keyPressEvent(event);
}

bool PinPanel::handleKey(QKeyEvent *event)
{
    const PinKeyAction action =
        pinKeyAction(event->key(), event->modifiers(), X11ToolWindows::unshiftedKeysym(event->nativeScanCode()));
    switch (action.kind) {
    case PinKeyAction::close: closePin(); return true;
    case PinKeyAction::copy: copyImage(); return true;
    case PinKeyAction::opacity: m_state.setOpacity(action.value); return true;
    case PinKeyAction::pass: return false;
    }
    return false;
}

void PinPanel::copyImage()
{
    ClipboardImage::copy(m_image);
}

void PinPanel::saveImage()
{
    ScreenshotManager *capture = PinWindowManager::shared().captureLayer ? PinWindowManager::shared().captureLayer() : nullptr;
    ImageFormat format = ImageFormat::png;
    QString folder;
    if (capture) {
        format = capture->settings().settings().screenshot.defaultFormat;
        folder = XdgPaths::expandTilde(capture->settings().settings().screenshot.saveDirectory);
    }
    const QString name = ScreenshotManager::screenshotFileName(format, QDateTime::currentDateTime());
    QPointer<PinPanel> self(this);
    const QString chosen = capture && capture->chooseSavePath
                               ? capture->chooseSavePath(folder, name, this)
                               : QFileDialog::getSaveFileName(this, QString(), QDir(folder).filePath(name));
    if (chosen.isEmpty() || !self)
        return;
    const PinSaving::Target target = PinSaving::target(chosen, format);
    const auto written = ScreenshotManager::writeImage(m_image, target.format, target.path, false);
    if (!written) {
        ToastPresenter::shared().show(QStringLiteral("保存失败：") + written.error(), QStringLiteral("xmark.circle"));
        return;
    }
    if (capture && capture->recordHistory)
        capture->recordHistory(written.value(), m_image, HistoryKind::plain);
}

void PinPanel::toggleClickThrough()
{
    const bool on = !m_state.isClickThrough();
    m_state.setClickThrough(on);
    m_state.setTemporarilySolid(false);
    setIgnoresMouseEvents(on);
    if (on)
        ToastPresenter::shared().show(QStringLiteral("已开启点击穿透 · 按住 Alt 悬停可拖动或关闭，松开后数秒内仍可点按；托盘菜单可结束穿透"),
                                      QStringLiteral("cursorarrow.slash"));
    PinWindowManager::shared().refreshOptionMonitors();
}

void PinPanel::setTemporarilySolid(bool solid)
{
    if (!m_state.isClickThrough() || solid == m_state.isTemporarilySolid())
        return;
    m_state.setTemporarilySolid(solid);
    setIgnoresMouseEvents(!solid);
}

void PinPanel::closePin()
{
    if (m_onClose)
        m_onClose(this);
    hide();
}
