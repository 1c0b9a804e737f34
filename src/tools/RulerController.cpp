#include "tools/RulerController.h"

#include "core/Log.h"
#include "core/ToastPresenter.h"
#include "editor/KeyableOverlayWindow.h"
#include "platform/X11ToolWindows.h"
#include "platform/X11Windows.h"
#include "tools/PinKeys.h"
#include "tools/RulerModel.h"
#include "tools/RulerOverlayView.h"
#include "ui/Appearance.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>

RulerController &RulerController::shared()
{
    static RulerController *instance = new RulerController;
    return *instance;
}

RulerOverlayView *RulerController::view() const
{
    return m_window ? qobject_cast<RulerOverlayView *>(m_window->contentView()) : nullptr;
}

void RulerController::present(const QImage &image, QScreen *screen)
{
    if (m_window)
        return;
    if (!screen)
        return;
    m_model = RulerModel::make(image, screen);
    if (!m_model)
        return;
    auto *window = new KeyableOverlayWindow(screen->geometry());
    window->setWindowTitle(QStringLiteral("屏幕测距"));
    setForcedAppearance(window, Appearance::dark);
    auto *view = new RulerOverlayView(m_model.get());
    window->setContentView(view);
    window->setCursor(Qt::CrossCursor);
    m_window = window;
    if (!window->makeKeyAndOrderFront() && X11Windows::available()) {
        // Another program holds the keyboard: Esc and Ctrl+C could never
        // reach the ruler, and it covers the whole display. Close at once.
        qCWarning(lcCapture) << "Keyboard grab for the ruler failed: ruler closed";
        dismiss();
        ToastPresenter::shared().show(QStringLiteral("无法取得键盘 · 测距已关闭，请关闭占用键盘的程序后重试"),
                                      QStringLiteral("exclamationmark.triangle.fill"));
        return;
    }

    QPointer<RulerController> self(this);
    view->keyMonitor = [self](QKeyEvent *event) { return self ? self->handleKeyDown(event) : false; };
    m_keyMonitor = true;
    view->rightClickMonitor = [self] {
        if (self)
            self->dismiss();
    };
    m_rightClickMonitor = true;
    qCInfo(lcCapture) << "Ruler presented";
}

bool RulerController::handleKeyDown(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        dismiss();
        return true;
    }
    // Ctrl+C whatever else is held; the letter from the unshifted key.
    const PinKeyAction action =
        pinKeyAction(event->key(), event->modifiers(), X11ToolWindows::unshiftedKeysym(event->nativeScanCode()));
    if (action.kind == PinKeyAction::copy) {
        copyReading();
        return true;
    }
    return false;
}

void RulerController::copyReading()
{
    if (!m_model)
        return;
    std::optional<QString> text = m_model->dragReading();
    if (!text)
        text = m_model->snappedReading();
    if (!text || text->isEmpty())
        return;
    QGuiApplication::clipboard()->setText(*text);
    ToastPresenter::shared().show(QStringLiteral("已复制 %1").arg(*text), QStringLiteral("checkmark.circle"));
    dismiss();
}

void RulerController::dismiss()
{
    if (RulerOverlayView *v = view()) {
        v->keyMonitor = nullptr;
        v->rightClickMonitor = nullptr;
    }
    m_keyMonitor = false;
    m_rightClickMonitor = false;
    if (m_window) {
        m_window->orderOut();
        // Not now: dismiss may run inside the window's own event.
        m_window->deleteLater();
        m_window = nullptr;
    }
    // The view reads the model until it goes; hand the model over with it.
    if (m_model) {
        RulerModel *model = m_model.release();
        model->deleteLater();
    }
}
