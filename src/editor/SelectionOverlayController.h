#pragma once
// Runs one selection session at a time: one frozen overlay window per display,
// the user picks a window or drags an area, adjusts and annotates it, and the
// session ends with exactly one SelectionOutcome.
//
// The capture flow owns one controller for the life of the process, sets the
// configuration fields below before each session and awaits present(). The
// one-shot fields (flags and presetSelection) are consumed by present(), so a
// later session that is not configured again starts plain.
#include "core/CaptureTypes.h"
#include "core/RegionStream.h"
#include "editor/SelectionOutcome.h"
#include "scroll/ScrollCaptureRequest.h"

#include <QCoro/QCoroTask>
#include <QColor>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QTimer>
#include <QRectF>
#include <QScreen>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

struct AnnotationStyle;
struct TemplateModel;
struct WatermarkModel;
enum class HotkeyAction;
class KeyableOverlayWindow;
class OverlayKeyboard;
class SelectionModel;

// One frozen display handed to a session.
struct ScreenContext {
    QPointer<QScreen> screen;
    // The whole display at device pixels, top row first. Its width divided by
    // the display's width in points is the session's scale for that display.
    QImage image;
};

class SelectionOverlayController : public QObject {
    Q_OBJECT
public:
    using ScreenContext = ::ScreenContext;

    // Scrolling capture refuses selections shorter than this (device pixels).
    static constexpr int minimumScrollSelectionPixels = 64;

    // How a selection is turned into an outcome.
    enum class FinishKind { applyTemplate, applyWatermark, copy, complete, saveAs, pin, ai };

    explicit SelectionOverlayController(QObject *parent = nullptr);
    ~SelectionOverlayController() override;

    // --- Configuration, set by the capture flow before each session --------
    // Kept until replaced:
    RegionStreamFactory regionStreamFactory;
    // The RandR output id of a screen, for the region stream (none: unknown).
    std::function<std::optional<quint32>(QScreen *)> displayIdForScreen;
    QList<TemplateModel> templates;
    QList<WatermarkModel> watermarks;
    std::function<std::optional<TemplateModel>()> defaultTemplate;
    std::function<std::optional<WatermarkModel>()> defaultWatermark;
    // The user's letter for an action, built-in letters already applied (the
    // settings' selectionKey). Its answer is final: none or an empty text means
    // the action has no letter. Without a resolver the built-in letters hold.
    std::function<std::optional<QString>(HotkeyAction)> selectionKeyResolver;
    // One-shot, consumed by present():
    bool autoEnterScroll = false;
    bool autoAI = false;
    std::optional<QRectF> presetSelection;   // overlay points of the first display
    bool canvasMode = false;
    bool recordMode = false;
    bool windowPickMode = false;
    bool colorPickMode = false;
    // The capture flow froze the displays under firstLook() for this session.
    bool screensHeld = false;

    // --- Hooks into the rest of the application ---------------------------
    // The stored drawing style (none: no settings available: the session keeps
    // the default style and stores nothing back).
    std::function<std::optional<AnnotationStyle>()> storedStyle;
    // Writes a changed style back into the settings (and persists them).
    std::function<void(const AnnotationStyle &)> storeStyle;
    // Shows a toast (text, icon symbol name, optional colour swatch); unset:
    // the shared ToastPresenter.
    std::function<void(const QString &text, const QString &icon, std::optional<QColor> swatch)> showToast;
    // Starts a scrolling capture over the selection; the overlay is hidden by then.
    std::function<void(ScrollCaptureRequest)> startScrollSession;
    // Save as: asks for the file (a modal dialog) while the overlay is hidden
    // but alive, so a cancelled dialog returns to the session with the
    // selection and the annotations intact. Empty: the user cancelled.
    std::function<QString()> askSaveAsPath;

    // --- Sessions ----------------------------------------------------------
    // Shows one overlay window per context and resumes with the outcome.
    // Answers cancelled at once when a session is running (or its windows are
    // hidden by a scrolling capture) or the list is empty. Virtual so that
    // capture-flow tests can stand in for the user.
    virtual QCoro::Task<SelectionOutcome> present(QList<ScreenContext> contexts);
    // The synchronous start; `completion` is called exactly once.
    void present(QList<ScreenContext> contexts, std::function<void(SelectionOutcome)> completion);
    // Ends the running session with `outcome` (style write-back, focus
    // restore on cancel, teardown, then the completion).
    void complete(SelectionOutcome outcome);
    // Crops, draws the annotations and ends the session with the wrapped image.
    void finish(FinishKind kind);
    void applyTemplate(const TemplateModel &templ);
    void applyWatermark(const WatermarkModel &watermark);
    void startRecordingSelection();
    void beginScrollCapture();
    void scrollCaptureFinished(std::optional<QImage> image, QString notice = {});
    // Copies the colour of the frozen pixel at a global point ("#RRGGBB" or
    // "rgb(r, g, b)") and ends the session; false (nothing done) off every display.
    bool pickColor(bool asHex, QPoint globalPos);
    bool pickColorAtMouse(bool asHex);

    // --- State of the running session ------------------------------------
    SelectionModel *model() const;
    const QList<ScreenContext> &contexts() const { return m_contexts; }
    const QList<KeyableOverlayWindow *> &windows() const { return m_windows; }
    const QHash<QString, HotkeyAction> &selectionBindings() const { return m_selectionBindings; }
    bool isScrolling() const { return m_scrolling; }
    // Whether present() would open a session now: none is running or
    // scroll-capturing.
    bool canPresent() const { return m_windows.isEmpty() && !m_scrolling; }
    // Whether the keyboard and wheel filter of the session is installed.
    bool hasEventMonitors() const { return m_keyboard != nullptr; }
    // Index of the window that took the keyboard when the session began.
    int keyWindowIndex() const { return m_keyWindowIndex; }
    // The window of the active display, else the first one.
    KeyableOverlayWindow *activeOverlayWindow() const;

    // Before the first capture, while the app is idle: builds one window per
    // display and one throwaway view with its bars, so the fonts, icons and
    // X windows the first capture needs are ready. Shows nothing and holds
    // no screen-sized memory.
    void prewarm(const QList<QScreen *> &screens);
    // What a session that starts plainly (nothing selected yet) shows first,
    // for the capture flow to put over the frozen displays before our
    // windows are up: the veil, and the hint line as the prewarm made it
    // for each display (none once the displays changed, or for colour
    // picking, whose hint differs).
    OverlayFirstLook firstLook(bool colorPick) const;
    // What an idle app lets go of after a session: the spare windows'
    // surfaces and the capture's shared-memory buffers. Runs by itself this
    // long after the last session ends (20 s: captures often come in a row).
    void setIdleReleaseMs(int ms) { m_idleRelease.setInterval(ms); }
    void releaseIdleResources();

    // Harness hooks: select `rect` on a display and finish as a double-click would.
    void debugFinish(QRectF rect);
    void debugPin(QRectF rect);
    void debugAIProcess(int screenIndex, QRectF rect);

signals:
    // A session's overlay is on screen: our own first paint of the window
    // that took the keyboard has been drawn and flushed. Start-up work that
    // the overlay does not need waits for it.
    void overlayOnScreen();
    // A session's overlay windows are mapped over every display, the
    // keyboard is theirs, and the X server has the frozen frame: what lies
    // under them no longer shows.
    void overlayShown();
    // A session begins, and the idle release after the last one is done:
    // in between, the app holds a session's surfaces and buffers.
    void sessionBegan();
    void idleResourcesReleased();

private:
    QString askSaveAsPathOverHiddenOverlay();
    void finishWith(FinishKind kind, std::shared_ptr<const TemplateModel> templ,
                    std::shared_ptr<const WatermarkModel> watermark);
    void installModelCallbacks();
    void startScrollCapture();
    void teardownWindows();
    KeyableOverlayWindow *takeWindow(const QRect &geometry);
    void installMonitors();
    void removeMonitors();
    void toast(const QString &text, const QString &icon, std::optional<QColor> swatch = std::nullopt);

    QList<ScreenContext> m_contexts;
    QList<KeyableOverlayWindow *> m_windows;
    // Hidden windows of earlier sessions, kept for reuse: a new window's
    // first paint fills a fresh shared-memory backing store of the display's
    // size, which costs far more than the hot key may take. Their surfaces
    // go when the app has been idle for a while (m_idleRelease).
    QList<QPointer<KeyableOverlayWindow>> m_pool;
    QTimer m_idleRelease;
    // The start's hint line per display, made at the prewarm, and the
    // displays it was placed for.
    QList<OverlayFirstLook::Picture> m_startHints;
    QList<QRect> m_startHintDisplays;
    QPointer<SelectionModel> m_model;
    std::unique_ptr<OverlayKeyboard> m_keyboard;
    QHash<QString, HotkeyAction> m_selectionBindings;
    std::function<void(SelectionOutcome)> m_completion;
    quint32 m_previousWindow = 0;   // X window that had the focus before the session
    bool m_scrolling = false;
    int m_keyWindowIndex = -1;

    friend class OverlayKeyboard;
};
