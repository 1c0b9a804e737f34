#include "editor/SelectionOverlayController.h"

#include "core/AnnotationStyle.h"
#include "core/Hotkey.h"
#include "core/Log.h"
#include "core/ToastPresenter.h"
#include "decor/TemplateModel.h"
#include "decor/WatermarkModel.h"
#include "editor/ColorSampling.h"
#include "editor/KeyableOverlayWindow.h"
#include "editor/OverlayKeyboard.h"
#include "editor/OverlayPalette.h"
#include "editor/SelectionKeys.h"
#include "editor/SelectionModel.h"
#include "editor/SelectionOverlayView.h"
#include "editor/WindowPicking.h"
#include "platform/LaunchVeil.h"
#include "platform/MemoryRelease.h"
#include "platform/X11FrozenFrame.h"
#include "platform/X11RenderFormats.h"
#include "platform/X11ScreenGrabber.h"
#include "platform/X11Windows.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>
#include <QWindow>

#include <cmath>
#include <cstring>
#include <coroutine>

namespace {

// The grab buffers an idle app keeps: a whole display up to 1440p, or two at
// 1080p. Their pages are shared with the X server, so each counts half
// towards our memory; a fresh one costs the next capture a fault per page on
// both sides, tens of milliseconds before the overlay can show. A 4K
// display's buffer (33 MB) is given back.
constexpr size_t kIdleKeptGrabBytes = 16u << 20;

// The hint line a session starts with (window picking, nothing selected),
// as each display's view draws it, placed on the whole desktop. None at all
// where device pixels are not the view's own (a scaled display): the veil
// then comes alone.
QList<OverlayFirstLook::Picture> startHintPictures(const QList<QScreen *> &screens, const QRect &root)
{
    QList<OverlayFirstLook::Picture> pictures;
    for (QScreen *screen : screens) {
        if (!screen || screen->devicePixelRatio() != 1.0)
            return {};
        SelectionModel model;
        model.setWindowPickMode(true);
        QImage pixel(1, 1, QImage::Format_RGB32);
        pixel.fill(Qt::black);
        SelectionOverlayView view(&model, 0, pixel, 1.0, nullptr);
        view.resize(screen->geometry().size());
        QPoint at;
        const QImage hint = view.startHintImage(&at);
        const QRect place(screen->geometry().topLeft() + at, hint.size());
        if (!hint.isNull() && root.contains(place))
            pictures << OverlayFirstLook::Picture{hint, place.topLeft()};
    }
    return pictures;
}

// What a cold start's launcher draws before the app is loaded (it renders
// no text itself): the veil and the hint line a session starts with, placed
// for the displays as they are now.
void rememberLaunchVeil(const QList<OverlayFirstLook::Picture> &hints, const QRect &root)
{
    launchveil::Picture picture;
    picture.rootWidth = uint32_t(root.width());
    picture.rootHeight = uint32_t(root.height());
    // As the server draws the veil of a session's first frame.
    const QColor veil = SelectionOverlayView::veilColor(false);
    const xcb_render_color_t color = x11render::color(veil.redF(), veil.greenF(), veil.blueF(), veil.alphaF());
    picture.veil[0] = color.red;
    picture.veil[1] = color.green;
    picture.veil[2] = color.blue;
    picture.veil[3] = color.alpha;
    for (const OverlayFirstLook::Picture &hint : hints) {
        launchveil::Patch patch;
        patch.x = hint.at.x();
        patch.y = hint.at.y();
        patch.width = uint32_t(hint.image.width());
        patch.height = uint32_t(hint.image.height());
        patch.pixels.resize(size_t(patch.width) * size_t(patch.height));
        for (int y = 0; y < hint.image.height(); ++y)
            std::memcpy(patch.pixels.data() + size_t(y) * patch.width, hint.image.constScanLine(y), patch.width * 4);
        picture.patches.push_back(std::move(patch));
    }
    if (!LaunchVeil::remember(picture))
        qCWarning(lcCapture, "Could not keep the cold start's veil picture");
}

QList<QRect> displayGeometries(const QList<QScreen *> &screens)
{
    QList<QRect> geometries;
    for (QScreen *screen : screens)
        geometries << (screen ? screen->geometry() : QRect());
    return geometries;
}

} // namespace

SelectionOverlayController::SelectionOverlayController(QObject *parent) : QObject(parent)
{
    m_idleRelease.setSingleShot(true);
    m_idleRelease.setInterval(20000);
    connect(&m_idleRelease, &QTimer::timeout, this, &SelectionOverlayController::releaseIdleResources);
}

void SelectionOverlayController::releaseIdleResources()
{
    if (!m_windows.isEmpty() || m_scrolling)
        return;
    for (const QPointer<KeyableOverlayWindow> &w : std::as_const(m_pool))
        if (w)
            w->releaseSurface();
    platform::X11ScreenGrabber::shared().releasePooledSegments(kIdleKeptGrabBytes);
    MemoryRelease::releaseFreedMemory();
    const long fileKb = MemoryRelease::releaseIdlePages();
    qCInfo(lcCapture, "Idle: released the overlay's surfaces and %ld kB of file pages", fileKb);
    emit idleResourcesReleased();
}

void SelectionOverlayController::prewarm(const QList<QScreen *> &screens)
{
    if (!m_windows.isEmpty())
        return;
    for (QScreen *screen : screens) {
        if (!screen)
            continue;
        const QRect geometry = screen->geometry();
        bool pooled = false;
        for (const QPointer<KeyableOverlayWindow> &w : std::as_const(m_pool))
            pooled = pooled || (w && w->geometry() == geometry);
        if (pooled)
            continue;
        auto *window = new KeyableOverlayWindow(geometry);
        window->winId();   // the X window now; its backing store only when shown
        m_pool << window;
    }
    // The view and its bars load the symbol and text fonts and the themed
    // controls' resources on first use; do that now, on a one-pixel picture.
    SelectionModel model;
    QImage pixel(1, 1, QImage::Format_RGB32);
    pixel.fill(Qt::black);
    auto *view = new SelectionOverlayView(&model, 0, pixel, 1.0, nullptr);
    view->resize(400, 300);
    model.setActiveScreenIndex(0);
    model.setSelectionRect(QRectF(10, 10, 100, 100));
    view->ensurePolished();
    (void)view->grab(QRect(0, 0, 1, 1));
    delete view;
    const QRect root = platform::X11ScreenGrabber::shared().rootGeometry();
    if (!root.isEmpty()) {
        m_startHints = startHintPictures(screens, root);
        m_startHintDisplays = displayGeometries(screens);
        rememberLaunchVeil(m_startHints, root);
    }
    MemoryRelease::releaseFreedMemory();
    // The grab buffers that idle keeps, made now on a worker thread, so the
    // first capture finds them as every later one does.
    QThreadPool::globalInstance()->start([] {
        auto &grabber = platform::X11ScreenGrabber::shared();
        size_t prepared = 0;
        for (const platform::X11Display &display : grabber.displays()) {
            const size_t bytes = size_t(display.geometry.width()) * size_t(display.geometry.height()) * 4;
            if (prepared + bytes > kIdleKeptGrabBytes)
                continue;
            grabber.prepare(display.geometry);
            prepared += bytes;
        }
    });
    // What the warm-up touched in the libraries and fonts stays in the page
    // cache, which is what makes the first capture fast; the app's own
    // mappings of it go once it has been idle a while, as after a session.
    m_idleRelease.start();
}

OverlayFirstLook SelectionOverlayController::firstLook(bool colorPick) const
{
    OverlayFirstLook look;
    look.veil = SelectionOverlayView::veilColor(false);
    // The hints were placed for the displays as they were at the prewarm.
    if (!colorPick && m_startHintDisplays == displayGeometries(QGuiApplication::screens()))
        look.pictures = m_startHints;
    return look;
}

SelectionOverlayController::~SelectionOverlayController()
{
    removeMonitors();
    teardownWindows();
    for (const QPointer<KeyableOverlayWindow> &w : std::as_const(m_pool))
        delete w.data();
}

KeyableOverlayWindow *SelectionOverlayController::takeWindow(const QRect &geometry)
{
    for (qsizetype i = 0; i < m_pool.size(); ++i) {
        KeyableOverlayWindow *w = m_pool[i];
        if (w && w->geometry() == geometry) {
            m_pool.removeAt(i);
            return w;
        }
    }
    return new KeyableOverlayWindow(geometry);
}

SelectionModel *SelectionOverlayController::model() const { return m_model; }

namespace {

// Parks the outcome until the awaiting coroutine takes it; the completion may
// run before present() returns (a refused request does).
struct OutcomeSlot {
    std::optional<SelectionOutcome> outcome;
    std::coroutine_handle<> waiting;
};

struct OutcomeAwaiter {
    std::shared_ptr<OutcomeSlot> slot;
    bool await_ready() const noexcept { return slot->outcome.has_value(); }
    void await_suspend(std::coroutine_handle<> h) noexcept { slot->waiting = h; }
    SelectionOutcome await_resume() { return std::move(*slot->outcome); }
};

// The view's own pictures of what it shows over the veiled frame at the
// start, each with its place: exactly what our first paint puts there.
// None at a fractional scale, where a piece's edges could land a pixel off.
QList<X11FrozenFrame::Patch> startChromePatches(SelectionOverlayView &view)
{
    QList<X11FrozenFrame::Patch> patches;
    const qreal dpr = view.devicePixelRatioF();
    if (dpr != std::floor(dpr))
        return patches;
    for (const QRect &r : view.startChromeRegion()) {
        // The backing store's own format, so the pixels come out the same.
        QImage image(r.size() * int(dpr), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(dpr);
        view.render(&image, QPoint(), QRegion(r), QWidget::DrawChildren);
        patches << X11FrozenFrame::Patch{image, r.topLeft() * int(dpr)};
    }
    return patches;
}

// Calls `shown` once after the watched widget's first paint: queued, so it
// runs after the backing store has flushed that paint to the server.
class FirstPaintWatch : public QObject {
public:
    FirstPaintWatch(QWidget *view, std::function<void()> shown) : QObject(view), m_shown(std::move(shown))
    {
        view->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            QTimer::singleShot(0, this, [this] {
                m_shown();
                deleteLater();
            });
        }
        return false;
    }

private:
    std::function<void()> m_shown;
};

} // namespace

QCoro::Task<SelectionOutcome> SelectionOverlayController::present(QList<ScreenContext> contexts)
{
    auto slot = std::make_shared<OutcomeSlot>();
    present(std::move(contexts), [slot](SelectionOutcome outcome) {
        slot->outcome = std::move(outcome);
        if (auto h = std::exchange(slot->waiting, nullptr))
            h.resume();
    });
    OutcomeAwaiter awaiter{slot};
    SelectionOutcome outcome = co_await awaiter;
    co_return outcome;
}

void SelectionOverlayController::present(QList<ScreenContext> contexts, std::function<void(SelectionOutcome)> completion)
{
    const bool held = std::exchange(screensHeld, false);
    if (!canPresent() || contexts.isEmpty()) {
        if (completion)
            completion(SelectionOutcome::cancelled());
        return;
    }
    m_idleRelease.stop();
    emit sessionBegan();
    m_contexts = std::move(contexts);
    m_completion = std::move(completion);

    auto *model = new SelectionModel;
    if (storedStyle) {
        if (std::optional<AnnotationStyle> style = storedStyle()) {
            // A stored colour index outside the palette must not survive into the session.
            style->colorIndex = OverlayPalette::clampColorIndex(style->colorIndex);
            model->setStyle(*style);
        }
    }
    m_model = model;
    installModelCallbacks();
    model->setTemplates(templates);
    model->setWatermarks(watermarks);
    model->setDefaultWatermark(defaultWatermark ? defaultWatermark() : std::nullopt);

    model->setCanvasMode(std::exchange(canvasMode, false));
    model->setRecordMode(std::exchange(recordMode, false));
    model->setAutoEnterScrollOnSelection(std::exchange(autoEnterScroll, false));
    model->setAutoAIOnSelection(std::exchange(autoAI, false));
    if (presetSelection) {
        model->setActiveScreenIndex(0);
        model->setSelectionRect(*presetSelection);
        if (model->isCanvasMode())
            model->setCanvasImageRect(*presetSelection);
        presetSelection.reset();
    }
    m_selectionBindings = SelectionKeys::bindings(selectionKeyResolver);
    model->setSelectionKeyHint(SelectionKeys::hintLine(selectionKeyResolver));
    model->setColorPickMode(std::exchange(colorPickMode, false));
    const bool wantWindowPick = std::exchange(windowPickMode, false);
    if (!model->isColorPickMode() && (wantWindowPick || (!model->isCanvasMode() && !model->selectionRect()))) {
        model->setWindowPickMode(true);
        QList<QRect> displays;
        for (const ScreenContext &c : m_contexts)
            displays << (c.screen ? c.screen->geometry() : QRect());
        const qreal dpr = qApp->devicePixelRatio();
        const quint32 ownPid = quint32(QCoreApplication::applicationPid());
        QList<PickCandidate> candidates;
        for (const X11Windows::WindowInfo &w : X11Windows::stackedWindows()) {
            PickCandidate c;
            const QRectF f = QRectF(w.frame);
            c.frame = QRectF(f.topLeft() / dpr, f.size() / dpr).toAlignedRect();
            c.ownProcess = w.pid && *w.pid == ownPid;
            c.normalLayer = !w.desktopOrDock;
            c.viewable = w.viewable;
            c.opacity = w.opacity;
            candidates << c;
        }
        model->setPickableWindows(WindowPicking::collectPickableWindows(candidates, displays));
    }

    QList<bool> warm;
    QList<SelectionOverlayView *> views;
    for (int i = 0; i < m_contexts.size(); ++i) {
        const ScreenContext &c = m_contexts[i];
        const QRect geometry = c.screen ? c.screen->geometry() : QRect(QPoint(0, 0), c.image.size());
        KeyableOverlayWindow *window = takeWindow(geometry);
        warm << window->hasWarmSurface();
        window->setWindowTitle(QStringLiteral("截图选区"));
        const double scale = c.screen ? c.screen->devicePixelRatio() : 1.0;
        auto *view = new SelectionOverlayView(model, i, SelectionOverlayView::paintableImage(c.image), scale, window);
        window->setContentView(view);
        views << view;
        m_windows << window;
    }

    int keyIndex = 0;
    const QPoint mouse = QCursor::pos();
    for (int i = 0; i < m_contexts.size(); ++i) {
        if (m_contexts[i].screen && m_contexts[i].screen->geometry().contains(mouse)) {
            keyIndex = i;
            break;
        }
    }
    m_keyWindowIndex = keyIndex;
    // Read before our windows take the keyboard: that is who gets it back on cancel.
    m_previousWindow = X11Windows::activeWindow();
    for (int i = 0; i < m_windows.size(); ++i) {
        if (i != keyIndex)
            m_windows[i]->orderFront();
    }
    if (!m_windows[keyIndex]->makeKeyAndOrderFront() && X11Windows::available()) {
        // Another program holds the keyboard: without it Esc cannot reach us
        // and the user would be stuck under a full-screen window. End here.
        qCWarning(lcCapture) << "Keyboard grab for the selection overlay failed: session cancelled";
        toast(QStringLiteral("无法取得键盘 · 截图已取消，请关闭占用键盘的程序后重试"),
              QStringLiteral("exclamationmark.triangle.fill"));
        complete(SelectionOutcome::cancelled());
        return;
    }
    installMonitors();
    QPointer<SelectionOverlayController> self(this);
    // A held display's picture that came over the socket had no shared
    // buffer ready (the first capture after an idle release at 4K): one is
    // made for the next capture once the overlay is up, while the user is
    // only looking.
    bool refill = false;
    for (const ScreenContext &c : std::as_const(m_contexts))
        refill = refill || (held && !platform::X11ScreenGrabber::shared().sharedPixels(c.image));
    new FirstPaintWatch(views[keyIndex], [self, refill] {
        if (!self)
            return;
        emit self->overlayOnScreen();
        if (refill)
            QThreadPool::globalInstance()->start([] {
                auto &grabber = platform::X11ScreenGrabber::shared();
                for (const platform::X11Display &display : grabber.displays())
                    grabber.prepare(display.geometry);
            });
    });
    // A window whose backing store is new (the first capture, or the first
    // after an idle release) paints slowly the first time: every page of
    // that display-sized store is new to the kernel. The server then puts
    // the frozen frame under its veil up itself, at once, and the few small
    // pieces of chrome over it (the hint line), rendered by the view itself;
    // our own paint lands on the same pixels later. A warm store paints
    // faster than the server's extra copy would take. Only for the plain
    // start: a session that opens with a selection or on a scaled canvas
    // shows something else there.
    // Displays the capture flow froze under the first look show it already
    // (our windows, without a background of their own, map over it): only
    // the rest of the chrome (the loupe) goes over them.
    if (!model->selectionRect() && !model->isCanvasMode()) {
        const QColor veil = SelectionOverlayView::veilColor(false);
        for (int i = 0; i < m_windows.size(); ++i) {
            QWindow *handle = m_windows[i]->windowHandle();
            if (!warm[i] && (held || X11FrozenFrame::draw(handle, m_contexts[i].image, veil)))
                X11FrozenFrame::drawPatches(handle, startChromePatches(*views[i]));
        }
    }
    // While the server puts that up, the fresh stores' pages are made present
    // for our own first paint.
    for (int i = 0; i < m_windows.size(); ++i) {
        if (!warm[i])
            m_windows[i]->prepareSurface();
    }
    qCInfo(lcCapture, "Selection overlay presented on %lld screen(s)", qlonglong(m_contexts.size()));
    emit overlayShown();
}

void SelectionOverlayController::installModelCallbacks()
{
    SelectionModel *model = m_model;
    QPointer<SelectionOverlayController> self(this);
    auto finishAs = [self](FinishKind kind) {
        return [self, kind] {
            if (self)
                self->finish(kind);
        };
    };
    model->onCopy = finishAs(FinishKind::copy);
    model->onFinish = finishAs(FinishKind::complete);
    model->onSaveAs = finishAs(FinishKind::saveAs);
    model->onPin = finishAs(FinishKind::pin);
    model->onAIProcess = finishAs(FinishKind::ai);
    model->onCancel = [self] {
        if (self)
            self->complete(SelectionOutcome::cancelled());
    };
    model->onRotate = [self] {
        if (self)
            self->complete(SelectionOutcome::rotate());
    };
    model->onScrollCapture = [self] {
        if (self)
            self->beginScrollCapture();
    };
    model->onStartRecording = [self] {
        if (self)
            self->startRecordingSelection();
    };
    model->onApplyTemplate = [self](const TemplateModel &t) {
        if (self)
            self->applyTemplate(t);
    };
    model->onApplyWatermark = [self](const WatermarkModel &w) {
        if (self)
            self->applyWatermark(w);
    };
    model->onPickColor = [self](bool asHex) {
        if (self)
            self->pickColorAtMouse(asHex);
    };
}

void SelectionOverlayController::complete(SelectionOutcome outcome)
{
    if (m_model && storedStyle && storeStyle) {
        const std::optional<AnnotationStyle> stored = storedStyle();
        if (stored && !(*stored == m_model->style()))
            storeStyle(m_model->style());
    }
    const quint32 previous = std::exchange(m_previousWindow, 0);
    removeMonitors();
    teardownWindows();
    m_scrolling = false;
    // After our grab is gone, so the window manager can hand the focus over.
    if (outcome.kind == SelectionOutcome::Kind::cancelled && previous)
        X11Windows::activateWindow(previous);
    if (auto completion = std::exchange(m_completion, nullptr))
        completion(std::move(outcome));
}

void SelectionOverlayController::teardownWindows()
{
    // Deleted later: a key or mouse handler of these windows may be on the
    // stack when the session ends.
    m_pool.removeIf([](const QPointer<KeyableOverlayWindow> &w) { return w.isNull(); });
    for (KeyableOverlayWindow *w : std::as_const(m_windows)) {
        w->orderOut();
        if (QWidget *view = w->contentView()) {
            view->hide();
            view->deleteLater();
        }
        // One spare window per display is enough.
        if (m_pool.size() < 8)
            m_pool << w;
        else
            w->deleteLater();
    }
    m_windows.clear();
    m_contexts.clear();
    m_keyWindowIndex = -1;
    // Once the views are gone (deleted later), the frozen pictures' memory
    // goes back at once; the spare windows' surfaces after a quiet while.
    QTimer::singleShot(200, this, [] { MemoryRelease::releaseFreedMemory(); });
    m_idleRelease.start();
    if (m_model)
        m_model->deleteLater();
    m_model = nullptr;
}

void SelectionOverlayController::installMonitors()
{
    if (!m_keyboard)
        m_keyboard = std::make_unique<OverlayKeyboard>(this);
}

void SelectionOverlayController::removeMonitors() { m_keyboard.reset(); }

void SelectionOverlayController::toast(const QString &text, const QString &icon, std::optional<QColor> swatch)
{
    if (showToast)
        showToast(text, icon, swatch);
    else
        ToastPresenter::shared().show(text, icon, swatch);
}

KeyableOverlayWindow *SelectionOverlayController::activeOverlayWindow() const
{
    if (m_windows.isEmpty())
        return nullptr;
    if (m_model) {
        if (auto i = m_model->activeScreenIndex(); i && *i >= 0 && *i < m_windows.size())
            return m_windows[*i];
    }
    return m_windows.first();
}

bool SelectionOverlayController::pickColor(bool asHex, QPoint globalPos)
{
    for (const ScreenContext &c : std::as_const(m_contexts)) {
        if (!c.screen)
            continue;
        const QRect frame = c.screen->geometry();
        if (!frame.contains(globalPos))
            continue;
        const QPoint local = globalPos - frame.topLeft();
        const auto color = ColorSampling::samplePixelColor(c.image, local.x(), local.y(), frame.width(), frame.height());
        if (!color)
            return false;
        const QString text = asHex ? ColorSampling::hexText(*color) : ColorSampling::rgbText(*color);
        QGuiApplication::clipboard()->setText(text);
        complete(SelectionOutcome::cancelled());
        toast(QStringLiteral("已复制 %1").arg(text), QStringLiteral("checkmark.circle"), QColor(*color));
        qCInfo(lcCapture, "Color picked in overlay: %s", qPrintable(text));
        return true;
    }
    return false;
}

bool SelectionOverlayController::pickColorAtMouse(bool asHex) { return pickColor(asHex, QCursor::pos()); }

void SelectionOverlayController::debugFinish(QRectF rect)
{
    if (!m_model)
        return;
    m_model->setActiveScreenIndex(0);
    m_model->setSelectionRect(rect);
    SelectionModel::call(m_model->onFinish);
}

void SelectionOverlayController::debugPin(QRectF rect)
{
    if (!m_model)
        return;
    m_model->setActiveScreenIndex(0);
    m_model->setSelectionRect(rect);
    SelectionModel::call(m_model->onPin);
}

void SelectionOverlayController::debugAIProcess(int screenIndex, QRectF rect)
{
    if (!m_model)
        return;
    m_model->setActiveScreenIndex(screenIndex);
    m_model->setSelectionRect(rect);
    SelectionModel::call(m_model->onAIProcess);
}
