/*
 * Drives every screenshot flow from request to output. Each entry point checks that the screen can
 * be read and that no recording runs, grabs the displays through the engine, hands the pictures to
 * the selection overlay controller, and then acts on the outcome the controller returns. Outcomes
 * that keep a picture pass through renderWithOptions for frame and watermark, then go to the
 * clipboard, to saveAndFinish (the settings' folder) or to saveAs (a chosen path). Pinning, AI and
 * recording are handed on through hooks on the next event-loop turn. Encoding runs on a pool
 * thread, m_pendingSaves counts the writes still unfinished, and each save ends by emitting
 * saveFinished.
 */
#include "capture/ScreenshotManager.h"

#include "capture/ClipboardImage.h"
#include "capture/SaveAsDialog.h"

#include "capture/ScreenCapturePermission.h"
#include "core/AppSettings.h"
#include "core/HarnessText.h"
#include "core/Log.h"
#include "core/SettingsManager.h"
#include "core/StderrLine.h"
#include "core/ToastPresenter.h"
#include "decor/TemplateModel.h"
#include "decor/WatermarkModel.h"
#include "platform/X11ScreenGrabber.h"
#include "platform/MemoryRelease.h"
#include "platform/XdgPaths.h"

#include "capture/DelayedCaptureCountdown.h"
#include "capture/EditorCanvas.h"

#include <QApplication>
#include <QBuffer>
#include <QCoro/QCoroFuture>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageWriter>
#include <QSaveFile>
#include <QScopeGuard>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <mutex>

namespace {

// Shown as a toast by recordingGuard when a capture is asked for while a recording runs, unless
// the refusal is silent.
const QString kRecordingRefusal = QStringLiteral("录制进行中 · 请先停止录制");
const QString kErrorIcon = QStringLiteral("xmark.circle");

// The worker-thread half of saveToFolder: the folder, then the file.
Expected<QString, QString> writeIntoFolder(QImage image, ImageFormat format, QString folder, QString name)
{
    // mkpath creates missing parent folders too and returns true when the folder already exists,
    // so only a real failure stops the write here.
    if (!QDir().mkpath(folder))
        return unexpected(QStringLiteral("无法创建文件夹“%1”").arg(folder));
    // The result is the written path or an error text; this folder save passes true as the last
    // argument, while the save-as path passes false.
    return ScreenshotManager::writeImage(image, format, QDir(folder).filePath(name), true);
}

} // namespace

ScreenshotManager::ScreenshotManager(std::unique_ptr<CaptureEngine> engine, SettingsManager &settings,
                                     std::unique_ptr<SelectionOverlayController> controller, QObject *parent)
    : QObject(parent), m_engine(std::move(engine)), m_settings(settings), m_controller(std::move(controller))
{
    // A null controller is replaced by a default one, so m_controller is never null after
    // construction; the hooks set below are defaults that later assignments replace.
    if (!m_controller)
        m_controller = std::make_unique<SelectionOverlayController>();
    beep = [] { QApplication::beep(); };
    chooseSavePath = [](const QString &directory, const QString &suggestedName, QWidget *transientFor) {
        // The dialog's preferred filter follows the suggested name's extension, falling back to
        // PNG when formatForFileName does not know it.
        return saveasdialog::ask(directory, suggestedName,
                                 formatForFileName(suggestedName).value_or(ImageFormat::png), transientFor);
    };
    runCountdown = [](int seconds, QScreen *screen, QString message) -> QCoro::Task<bool> {
        // The countdown is a local of this coroutine, so it lives until the awaited run finishes;
        // true means the countdown ran out rather than being cancelled.
        DelayedCaptureCountdown countdown;
        auto running = countdown.run(seconds, screen, message);
        const bool ranOut = co_await running;
        co_return ranOut;
    };
    screenUnderMouseProvider = [] {
        // screenAt returns null when the cursor lies over no screen, for example in a gap between
        // displays, so the primary screen is used instead.
        QScreen *screen = QGuiApplication::screenAt(QCursor::pos());
        return screen ? screen : QGuiApplication::primaryScreen();
    };
}

ScreenshotManager::~ScreenshotManager() = default;

// --- Permission ----------------------------------------------------------------

bool ScreenshotManager::ensureScreenCapturePermission()
{
    // Both the check and the alert delegate to ScreenCapturePermission, whose preflight reports
    // false on any Wayland session before probing.
    return ScreenCapturePermission::ensure();
}

bool ScreenshotManager::showPermissionAlert()
{
    return ScreenCapturePermission::showAlert();
}

bool ScreenshotManager::resetScreenCapturePermission()
{
    return ScreenCapturePermission::reset();
}

// --- Screens -------------------------------------------------------------------

QScreen *ScreenshotManager::screenUnderMouse() const
{
    // Without a provider the primary screen is used, which may itself be null when no screen is
    // attached.
    return screenUnderMouseProvider ? screenUnderMouseProvider() : QGuiApplication::primaryScreen();
}

std::optional<quint32> ScreenshotManager::screenDisplayID(QScreen *screen)
{
    // Display ids exist only on the xcb platform; there the Qt screen is matched to the grabber's
    // display by output name, and nullopt (no match) is passed on to the engine as is.
    if (!screen || QGuiApplication::platformName() != QLatin1String("xcb"))
        return std::nullopt;
    for (const platform::X11Display &d : platform::X11ScreenGrabber::shared().displays()) {
        if (d.name == screen->name())
            return d.id;
    }
    return std::nullopt;
}

double ScreenshotManager::renderScale()
{
    // Takes the largest device pixel ratio over all screens, e.g. 2.0 for one screen at 1.0 and
    // another at 2.0, so decorations render sharp on the densest display; with no screen at all it
    // assumes 2.0.
    const QList<QScreen *> screens = QGuiApplication::screens();
    if (screens.isEmpty())
        return 2.0;
    double scale = 0;
    for (QScreen *s : screens)
        scale = std::max(scale, s->devicePixelRatio());
    return scale;
}

// --- Flows -----------------------------------------------------------------------

bool ScreenshotManager::recordingGuard(bool silent)
{
    // Without an isRecordingActive hook nothing counts as recording and the flow goes on; a silent
    // refusal shows no toast.
    if (isRecordingActive && isRecordingActive()) {
        if (!silent)
            ToastPresenter::shared().show(kRecordingRefusal, QStringLiteral("record.circle"));
        return false;
    }
    return true;
}

void ScreenshotManager::showError(const QString &text)
{
    ToastPresenter::shared().show(text, kErrorIcon);
}

QCoro::Task<void> ScreenshotManager::capture(CaptureMode mode, std::shared_ptr<const TemplateModel> templ,
                                             std::shared_ptr<const WatermarkModel> watermark, bool autoAI)
{
    // Full screen skips the overlay and saves at once; every other mode opens the overlay with a
    // flag for the tool it starts in, and only area keeps the template, watermark and autoAI
    // choices.
    if (!ensureScreenCapturePermission())
        co_return;
    // A recording request refused because one is already running gets no toast; the other modes
    // get one.
    if (!recordingGuard(mode == CaptureMode::recording))
        co_return;
    CaptureOptions options;
    switch (mode) {
    case CaptureMode::area:
        options.templ = std::move(templ);
        options.watermark = std::move(watermark);
        options.autoAI = autoAI;
        break;
    case CaptureMode::window:
        options.windowPickMode = true;
        break;
    case CaptureMode::fullScreen: {
        auto immediate = captureScreenImmediately(CaptureMode::fullScreen);
        co_await immediate;
        co_return;
    }
    case CaptureMode::scrolling:
        options.autoEnterScroll = true;
        break;
    case CaptureMode::recording:
        options.recordMode = true;
        break;
    }
    auto area = captureArea(std::move(options));
    co_await area;
}

QCoro::Task<bool> ScreenshotManager::captureArea(CaptureOptions options)
{
    // Contexts given by the caller (the editor and the primary-screen presenters) skip both the
    // hold and the grabbing below.
    QList<ScreenContext> contexts = options.contexts;
    // A plain start freezes every display at once under the overlay's first
    // look, so that look is up as soon as each display's pixels are read,
    // before our windows are; they map over it, then the hold goes.
    bool held = false;
    // The guard releases the hold on every early co_return; once the hold is released further
    // down, held is false and the guard does nothing, so one hold never gets two releases.
    const auto releaseHeld = qScopeGuard([&] {
        if (held)
            m_engine->releaseScreens();
    });
    // A hold is tried only for a plain start: no preset pictures, no preset selection, and a
    // controller that can present; the hold's success decides held.
    if (contexts.isEmpty() && !options.presetSelection && m_controller->canPresent())
        held = m_engine->holdScreens(m_controller->firstLook(options.colorPickMode));
    if (held)
        qCInfo(lcCapture, "Displays held under the overlay's first look");
    if (contexts.isEmpty()) {
        // Held weakly: a display may be unplugged while an earlier one is
        // being captured.
        QList<QPointer<QScreen>> screens;
        for (QScreen *s : QGuiApplication::screens())
            screens << QPointer<QScreen>(s);
        // Displays are grabbed one after another; a display that is gone before or after its grab
        // ends the flow with false, dropping the pictures already taken.
        for (const QPointer<QScreen> &screen : screens) {
            if (!screen)
                co_return false;
            const std::optional<quint32> displayID = screenDisplayID(screen);
            auto capturing = m_engine->captureFullScreen(displayID);
            const auto result = co_await capturing;
            if (!result) {
                const QString message = result.error().userMessage();
                qCCritical(lcCapture, "Area capture failed: %s", qUtf8Printable(message));
                showError(message);
                co_return false;
            }
            // Checked again because the display may go away while its grab is awaited.
            if (!screen)
                co_return false;
            contexts.append(ScreenContext{screen, result->image});
        }
    }
    // Reached when Qt reports no screen at all.
    if (contexts.isEmpty())
        co_return false;

    // The same controller serves every session, so each field is set anew here, replacing what the
    // previous session left.
    SelectionOverlayController &c = *m_controller;
    c.presetSelection = options.presetSelection;
    // canvasMode is on exactly when a preset selection is given, which is the case for pictures
    // opened for editing.
    c.canvasMode = options.presetSelection.has_value();
    c.windowPickMode = options.windowPickMode;
    c.recordMode = options.recordMode;
    c.colorPickMode = options.colorPickMode;
    c.regionStreamFactory = [this](QRectF rect, std::optional<quint32> displayId, QObject *context,
                                   RegionFrameCallback onFrame) {
        return m_engine->makeRegionStream(rect, displayId, context, std::move(onFrame));
    };
    // A scrolling capture streams the display its selection lies on.
    c.displayIdForScreen = [](QScreen *screen) { return screenDisplayID(screen); };
    // Save as asks while the overlay is only hidden: a cancel returns to it.
    c.askSaveAsPath = [this] { return askSaveAsPath(); };
    c.selectionKeyResolver = [this](HotkeyAction action) { return m_settings.selectionKey(action); };
    // Unset quick-pick hooks give empty lists.
    c.templates = quickTemplates ? quickTemplates() : QList<TemplateModel>{};
    c.watermarks = quickWatermarks ? quickWatermarks() : QList<WatermarkModel>{};
    c.defaultTemplate = quickDefaultTemplate;
    c.defaultWatermark = quickDefaultWatermark;
    c.autoEnterScroll = options.autoEnterScroll;
    c.autoAI = options.autoAI;
    // The session starts with the stored drawing style and writes a changed one back.
    c.storedStyle = [this] { return std::optional<AnnotationStyle>(m_settings.settings().annotationStyle); };
    c.storeStyle = [this](const AnnotationStyle &style) {
        m_settings.update([&](AppSettings &s) { s.annotationStyle = style; });
    };

    // Tells the controller whether the displays are frozen under its first look.
    c.screensHeld = held;
    // present runs until its first suspension before returning the task; the hold is released at
    // that point, and exchange clears held so the scope guard does not release it again.
    auto presenting = c.present(contexts);
    // By now our windows are over the held displays (or the session ended).
    if (std::exchange(held, false))
        m_engine->releaseScreens();
    SelectionOutcome outcome = co_await presenting;
    // The contexts are passed on so a record outcome can find its screen by index; the flow
    // returns true only for a rotate request.
    auto handling = handleSelectionOutcome(std::move(outcome), contexts, options.templ, options.watermark);
    const bool rotate = co_await handling;
    co_return rotate;
}

QCoro::Task<void> ScreenshotManager::captureScreenImmediately(CaptureMode mode)
{
    QScreen *screen = screenUnderMouse();
    const std::optional<quint32> displayID = screen ? screenDisplayID(screen) : std::nullopt;
    // Any mode other than fullScreen keeps this notImplemented error, so it ends in the error
    // toast without grabbing.
    Expected<CaptureResult, CaptureError> result = unexpected(CaptureError::notImplemented(mode));
    if (mode == CaptureMode::fullScreen) {
        auto capturing = m_engine->captureFullScreen(displayID);
        result = co_await capturing;
    }
    if (!result) {
        const QString message = result.error().userMessage();
        qCCritical(lcCapture, "Capture failed: %s", qUtf8Printable(message));
        showError(message);
        co_return;
    }
    qCInfo(lcCapture, "Captured %ldx%ld via %s", long(result->image.width()), long(result->image.height()),
           qUtf8Printable(rawValue(mode)));
    // Saved as a plain history entry: this path applies no template or watermark.
    auto saving = saveAndFinish(std::move(result.value()), HistoryKind::plain);
    co_await saving;
}

QCoro::Task<void> ScreenshotManager::captureDelayed()
{
    if (!ensureScreenCapturePermission())
        co_return;
    if (!recordingGuard(false))
        co_return;
    QPointer<QScreen> screen = screenUnderMouse();
    if (!screen)
        co_return;
    // At least one second: a stored 0 or -3 becomes 1.
    const int seconds = std::max(1, m_settings.settings().screenshot.delayedCaptureSeconds);
    bool ranOut = true;
    // Without a countdown hook the grab happens at once, as if the countdown had run out.
    if (runCountdown) {
        const QString message = QStringLiteral("秒后截取整屏");
        auto counting = runCountdown(seconds, screen, message);
        ranOut = co_await counting;
    }
    if (!ranOut) {
        qCInfo(lcCapture, "Delayed capture cancelled");
        co_return;
    }
    // The QPointer is cleared if the display went away during the countdown; it is checked again
    // after the grab for the same reason.
    if (!screen)
        co_return;
    const std::optional<quint32> displayID = screenDisplayID(screen);
    auto capturing = m_engine->captureFullScreen(displayID);
    const auto result = co_await capturing;
    if (!result) {
        const QString message = result.error().userMessage();
        qCCritical(lcCapture, "Delayed capture failed: %s", qUtf8Printable(message));
        showError(message);
        co_return;
    }
    if (!screen)
        co_return;
    qCInfo(lcCapture, "Delayed capture %ldx%ld", long(result->image.width()), long(result->image.height()));
    // The delayed picture opens in the editor rather than being saved.
    auto editing = openInEditor(result->image, screen);
    co_await editing;
}

QCoro::Task<void> ScreenshotManager::startRuler()
{
    if (!ensureScreenCapturePermission())
        co_return;
    if (!recordingGuard(false))
        co_return;
    QPointer<QScreen> screen = screenUnderMouse();
    if (!screen)
        co_return;
    const std::optional<quint32> displayID = screenDisplayID(screen);
    auto capturing = m_engine->captureFullScreen(displayID);
    const auto result = co_await capturing;
    if (!result) {
        const QString message = result.error().userMessage();
        qCCritical(lcCapture, "Ruler capture failed: %s", qUtf8Printable(message));
        showError(message);
        co_return;
    }
    // The ruler appears only when a presentRuler hook is set and the display still exists;
    // otherwise the grab is dropped.
    if (screen && presentRuler)
        presentRuler(result->image, screen);
}

QCoro::Task<void> ScreenshotManager::pickColor()
{
    if (!ensureScreenCapturePermission())
        co_return;
    if (!recordingGuard(false))
        co_return;
    CaptureOptions options;
    options.colorPickMode = true;
    // Color picking always grabs the displays afresh through captureArea.
    auto area = captureArea(std::move(options));
    co_await area;
}

QCoro::Task<void> ScreenshotManager::openInEditor(QImage image, QScreen *screenArg)
{
    QPointer<QScreen> screen = screenArg;
    QImage current = std::move(image);
    // Each pass reopens the editor with the latest picture; the loop ends on a refused canvas, on
    // any outcome other than rotate, on a failed rotation, or when the display goes away.
    while (screen) {
        // imageRect is where the picture lies on the canvas built for this screen, and it becomes
        // the preset selection.
        const std::optional<EditorCanvas> canvas = letterboxImage(current, screen);
        if (!canvas) {
            // A picture too large for the editor is refused aloud, not dropped.
            if (const std::optional<QString> why = letterboxRefusal(current, screen)) {
                // Without a refusal text the flow ends without a message.
                qCWarning(lcCapture, "Editor refused the image: %s", qUtf8Printable(*why));
                showError(*why);
            }
            co_return;
        }
        CaptureOptions options;
        options.contexts = {ScreenContext{screen, canvas->canvas}};
        options.presetSelection = canvas->imageRect;
        auto area = captureArea(std::move(options));
        if (!co_await area)
            co_return;
        // The user asked to turn the picture: reopen it a quarter turn on,
        // without the annotations drawn so far.
        const std::optional<QImage> turned = rotateImageClockwise(current);
        if (!turned)
            co_return;
        // The turned picture replaces the current one, so each rotate request turns from the last
        // orientation, not from the first.
        current = *turned;
    }
}

// The overlay over the primary screen's given picture, in the mode `options` asks for.
QCoro::Task<void> ScreenshotManager::presentOnPrimaryScreen(QImage image, CaptureOptions options)
{
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        co_return;
    // Preset contexts make captureArea skip the hold and the grab; without a primary screen
    // nothing opens.
    options.contexts = {ScreenContext{screen, std::move(image)}};
    auto area = captureArea(std::move(options));
    co_await area;
}

QCoro::Task<void> ScreenshotManager::presentColorPick(QImage image)
{
    CaptureOptions options;
    options.colorPickMode = true;
    // These three presenters only choose the overlay mode; empty options open plain area
    // selection.
    return presentOnPrimaryScreen(std::move(image), std::move(options));
}

QCoro::Task<void> ScreenshotManager::presentWindowPick(QImage image)
{
    CaptureOptions options;
    options.windowPickMode = true;
    return presentOnPrimaryScreen(std::move(image), std::move(options));
}

QCoro::Task<void> ScreenshotManager::presentAreaSelection(QImage image)
{
    CaptureOptions options;
    return presentOnPrimaryScreen(std::move(image), std::move(options));
}

QCoro::Task<void> ScreenshotManager::openCanvasOnMainScreen(QImage image)
{
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        co_return;
    const std::optional<EditorCanvas> canvas = letterboxImage(image, screen);
    if (!canvas) {
        if (const std::optional<QString> why = letterboxRefusal(image, screen))
            showError(*why);
        // Written whether or not a refusal text was shown; each step of this single-pass opener is
        // reported on stderr under the same fixed prefix, and a rotate outcome does not reopen it.
        writeStderrLine(QStringLiteral("letterbox failed"), QStringLiteral("DELAY8: "));
        co_return;
    }
    const QRectF r = canvas->imageRect;
    writeStderrLine(QStringLiteral("canvas %1x%2 rect=%3")
                        .arg(canvas->canvas.width())
                        .arg(canvas->canvas.height())
                        .arg(harnessRect(r)),
                    QStringLiteral("DELAY8: "));
    CaptureOptions options;
    options.contexts = {ScreenContext{screen, canvas->canvas}};
    options.presetSelection = r;
    auto area = captureArea(std::move(options));
    co_await area;
}

// --- Outcomes ------------------------------------------------------------------

ScreenshotManager::Decorated
ScreenshotManager::renderWithOptions(QImage image, const std::shared_ptr<const TemplateModel> &templ,
                                     const std::shared_ptr<const WatermarkModel> &watermark) const
{
    // Decorations render at the densest screen's scale, whichever screen the picture came from.
    const double scale = renderScale();
    Decorated out;
    QStringList failures;
    // The frame first, the watermark on the framed picture; a failed step
    // keeps the picture as it was before it, and the user is told: a file
    // must never pass for framed or marked when it is not.
    bool framed = false, marked = false;
    // A missing render hook skips the step without a message; only a failed render adds one.
    if (templ && renderTemplate) {
        if (std::optional<QImage> rendered = renderTemplate(image, *templ, scale)) {
            image = std::move(*rendered);
            framed = true;
        } else {
            failures << TemplateError{}.userMessage();
        }
    }
    if (watermark && renderWatermark) {
        if (std::optional<QImage> rendered = renderWatermark(image, *watermark, scale)) {
            image = std::move(*rendered);
            marked = true;
        } else {
            failures << WatermarkError{}.userMessage();
        }
    }
    out.image = std::move(image);
    // The kind names the first decoration that succeeded, with framed winning over marked: frame
    // and watermark both applied give template_, only the watermark gives watermark, neither gives
    // plain.
    out.kind = framed ? HistoryKind::template_ : marked ? HistoryKind::watermark : HistoryKind::plain;
    // Empty when every step succeeded or was skipped; two failures are joined with a full-width
    // comma.
    out.failure = failures.join(QStringLiteral("，"));
    return out;
}

QCoro::Task<bool> ScreenshotManager::handleSelectionOutcome(SelectionOutcome outcome, QList<ScreenContext> contexts,
                                                            std::shared_ptr<const TemplateModel> templ,
                                                            std::shared_ptr<const WatermarkModel> watermark)
{
    using K = SelectionOutcome::Kind;
    switch (outcome.kind) {
    case K::copy: {
        // Copy decorates with the capture's own options, then copies the picture, plays the sound
        // and reports any decoration failure.
        const Decorated decorated = renderWithOptions(outcome.image, templ, watermark);
        copyImageToPasteboard(decorated.image);
        if (m_settings.settings().general.playSound && beep)
            beep();
        if (!decorated.failure.isEmpty())
            showError(decorated.failure);
        qCInfo(lcCapture, "Area capture copied %ldx%ld", long(decorated.image.width()), long(decorated.image.height()));
        break;
    }
    case K::finish:
    case K::applyTemplate:
    case K::applyWatermark: {
        // The overlay's own choice replaces the capture's options.
        const bool chosenTemplate = outcome.kind == K::applyTemplate;
        const bool chosenWatermark = outcome.kind == K::applyWatermark;
        // finish keeps the capture's template and watermark; applyTemplate uses the overlay's
        // template with no watermark, and applyWatermark the overlay's watermark with no template.
        const auto frame = chosenTemplate ? outcome.templ : chosenWatermark ? nullptr : templ;
        const auto mark = chosenWatermark ? outcome.watermark : chosenTemplate ? nullptr : watermark;
        Decorated decorated = renderWithOptions(outcome.image, frame, mark);
        CaptureResult result{std::move(decorated.image), CaptureMode::area, QDateTime::currentDateTime()};
        QString notice = outcome.notice;
        if (!decorated.failure.isEmpty())
            notice = notice.isEmpty() ? decorated.failure : notice + QStringLiteral("；") + decorated.failure;
        auto saving = saveAndFinish(std::move(result), decorated.kind, notice);
        co_await saving;
        break;
    }
    case K::saveAs: {
        Decorated decorated = renderWithOptions(outcome.image, templ, watermark);
        if (!decorated.failure.isEmpty())
            showError(decorated.failure);
        // An empty savePath makes saveAs open the dialog itself.
        auto saving = saveAs(std::move(decorated.image), decorated.kind, outcome.savePath);
        co_await saving;
        break;
    }
    case K::pin: {
        // After the flow has returned, like the other hand-offs.
        QTimer::singleShot(0, this, [this, image = outcome.image, frame = outcome.rect] {
            if (pinImage)
                pinImage(image, frame);
        });
        break;
    }
    case K::aiProcess:
        QTimer::singleShot(0, this, [this, image = outcome.image] {
            if (processAI)
                processAI(image);
        });
        break;
    case K::record: {
        // An index outside the contexts drops the recording request without a message.
        if (outcome.screenIndex < 0 || outcome.screenIndex >= contexts.size())
            break;
        // Held as a QPointer so that a display unplugged before the deferred call runs is skipped.
        QPointer<QScreen> screen = contexts.at(outcome.screenIndex).screen;
        // The settings as they are now; later edits do not change this recording.
        const RecordingSettings settings = m_settings.settings().recording;
        // toAlignedRect rounds outward to the smallest integer rectangle covering the selection: a
        // left edge of 10.5 and a right edge of 20.2 become 10 and 21.
        const QRect region = outcome.rect.toAlignedRect();
        QTimer::singleShot(0, this, [this, screen, region, settings] {
            if (screen && startRecording)
                startRecording(screen, region, settings);
        });
        break;
    }
    case K::cancelled:
        qCInfo(lcCapture, "Area capture cancelled");
        break;
    case K::rotate:
        // Only rotate returns true, which tells openInEditor to reopen the picture turned.
        co_return true;
    }
    co_return false;
}

// --- Output ----------------------------------------------------------------------

void ScreenshotManager::copyImageToPasteboard(const QImage &image)
{
    // The app keeps running, so it keeps owning the clipboard contents.
    ClipboardImage::copy(image);
}

QCoro::Task<void> ScreenshotManager::saveAndFinish(CaptureResult result, HistoryKind kind, QString notice)
{
    // Both settings are read before any await, so a settings change during the write does not
    // affect this save.
    const bool playSound = m_settings.settings().general.playSound;
    const bool autoCopy = m_settings.settings().general.autoCopyToClipboard;
    // m_pendingSaves stays raised from here until the write has finished and been reported.
    ++m_pendingSaves;
    if (autoCopy)
        copyImageToPasteboard(result.image);
    // Kept for history because result is moved into saveToFolder.
    const QImage image = result.image;
    auto writing = saveToFolder(std::move(result));
    const Expected<QString, QString> saved = co_await writing;
    if (saved) {
        const QString &path = saved.value();
        if (recordHistory)
            recordHistory(path, image, kind);
        // The toast names only the containing folder: a path /x/Pictures/a.png shows Pictures.
        const QString folderName = QFileInfo(path).dir().dirName();
        if (notice.isEmpty())
            ToastPresenter::shared().show(QStringLiteral("已保存到 %1").arg(folderName),
                                          QStringLiteral("square.and.arrow.down"));
        else  // saved, but not all the user asked for: say so first, as a warning
            ToastPresenter::shared().show(QStringLiteral("%1，已保存到 %2").arg(notice, folderName),
                                          QStringLiteral("exclamationmark.triangle.fill"));
        qCInfo(lcCapture, "Saved screenshot to %s", qUtf8Printable(path));
    } else {
        qCCritical(lcCapture, "Save failed: %s", qUtf8Printable(saved.error()));
        showError(QStringLiteral("保存失败：%1").arg(saved.error()));
    }
    // The sound plays after a failed save too.
    if (playSound && beep)
        beep();
    --m_pendingSaves;
    // The encoder's buffers were a picture's worth of memory or more.
    MemoryRelease::releaseFreedMemory();
    // Carries the path on success and the error text on failure, with the flag telling which.
    emit saveFinished(saved ? saved.value() : saved.error(), saved.hasValue());
}

QCoro::Task<Expected<QString, QString>> ScreenshotManager::saveToFolder(CaptureResult result)
{
    // Format, folder and file name are all fixed from the settings and the capture time before the
    // job starts.
    const ImageFormat format = m_settings.settings().screenshot.defaultFormat;
    const QString folder = XdgPaths::expandTilde(m_settings.settings().screenshot.saveDirectory);
    const QString name = screenshotFileName(format, result.capturedAt);
    // Encoding a 4K PNG takes longer than a frame: off the GUI thread.
    QFuture<Expected<QString, QString>> job = QtConcurrent::run(&writeIntoFolder, result.image, format, folder, name);
    Expected<QString, QString> written = co_await job;
    co_return written;
}

QString ScreenshotManager::askSaveAsPath()
{
    const ImageFormat settingsFormat = m_settings.settings().screenshot.defaultFormat;
    const QString folder = XdgPaths::expandTilde(m_settings.settings().screenshot.saveDirectory);
    // The dialog gets no parent window; without a chooseSavePath hook the answer is empty, which
    // saveAs treats as a cancel.
    return chooseSavePath ? chooseSavePath(folder, screenshotFileName(settingsFormat, QDateTime::currentDateTime()), nullptr)
                          : QString();
}

QCoro::Task<void> ScreenshotManager::saveAs(QImage image, HistoryKind kind, QString chosenPath)
{
    const ImageFormat settingsFormat = m_settings.settings().screenshot.defaultFormat;
    // An empty chosen path means the overlay did not ask, so the dialog opens here; an empty
    // answer ends the save without a message.
    QString path = chosenPath.isEmpty() ? askSaveAsPath() : chosenPath;
    if (path.isEmpty())
        co_return;
    // The extension the user typed decides the encoding when we know it;
    // a name without one gets the settings' format and its extension.
    ImageFormat format = settingsFormat;
    // With PNG in the settings: a name ending in an extension formatForFileName knows keeps that
    // extension and its format; shot becomes shot plus a dot and PNG's extension; a name with an
    // unknown suffix is kept as it is and written as PNG.
    if (const auto typed = formatForFileName(path))
        format = *typed;
    else if (QFileInfo(path).suffix().isEmpty())
        path += QLatin1Char('.') + fileExtension(format);
    // Counted like every other save: the app must not end while it is written.
    ++m_pendingSaves;
    // writeImage receives the final path; unlike the folder save, a failure here plays no sound
    // and shows no saved toast.
    QFuture<Expected<QString, QString>> job = QtConcurrent::run(&ScreenshotManager::writeImage, image, format, path, false);
    const Expected<QString, QString> saved = co_await job;
    --m_pendingSaves;
    if (saved) {
        if (recordHistory)
            recordHistory(saved.value(), image, kind);
        if (m_settings.settings().general.playSound && beep)
            beep();
        qCInfo(lcCapture, "Saved (save-as) to %s", qUtf8Printable(saved.value()));
    } else {
        qCCritical(lcCapture, "Save-as failed: %s", qUtf8Printable(saved.error()));
        showError(QStringLiteral("保存失败：%1").arg(saved.error()));
    }
    emit saveFinished(saved ? saved.value() : saved.error(), saved.hasValue());
}

