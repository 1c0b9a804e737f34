#pragma once
// The capture orchestrator: every still capture passes through here. Each flow
// checks that the screen can be read, refuses while a recording runs, freezes
// the displays through the engine, lets the selection overlay do its work and
// turns its outcome into a copy, a file, a pin, a recording and so on.
//
// Services above the capture library (templates, watermarks, history, the
// result panel, recording, pins, ruler) are reached through the hooks below,
// which AppState::bootstrap() installs. An absent list hook counts as an empty
// list, an absent render hook as no rendering, any other absent hook is
// skipped.
#include "capture/CaptureEngine.h"
#include "capture/HistoryStore.h"
#include "core/CaptureTypes.h"
#include "editor/SelectionOutcome.h"
#include "editor/SelectionOverlayController.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QScreen>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class SettingsManager;
class QWidget;
struct RecordingSettings;
struct TemplateModel;
struct WatermarkModel;

// The parameters of captureArea; absent means no template, no watermark,
// flags false, every display frozen, no preset selection.
struct CaptureOptions {
    std::shared_ptr<const TemplateModel> templ;
    std::shared_ptr<const WatermarkModel> watermark;
    bool autoEnterScroll = false;
    bool autoAI = false;
    bool windowPickMode = false;
    bool recordMode = false;
    bool colorPickMode = false;
    // When not empty, shown instead of freezing the displays.
    QList<ScreenContext> contexts;
    // A selection made in advance; switches the overlay to canvas mode.
    std::optional<QRectF> presetSelection;
};

class ScreenshotManager : public QObject {
    Q_OBJECT
public:
    // Owns the engine. The controller defaults to a new one; tests hand in a
    // stand-in whose present() answers for the user.
    ScreenshotManager(std::unique_ptr<CaptureEngine> engine, SettingsManager &settings,
                      std::unique_ptr<SelectionOverlayController> controller = nullptr, QObject *parent = nullptr);
    ~ScreenshotManager() override;

    CaptureEngine &engine() const { return *m_engine; }
    SettingsManager &settings() const { return m_settings; }
    SelectionOverlayController &selectionController() const { return *m_controller; }

    // --- Hooks installed by AppState::bootstrap() --------------------------
    std::function<QList<TemplateModel>()> quickTemplates;
    // (image, template, scale) -> the framed image, or none when rendering failed.
    std::function<std::optional<QImage>(const QImage &, const TemplateModel &, double scale)> renderTemplate;
    std::function<QList<WatermarkModel>()> quickWatermarks;
    std::function<std::optional<QImage>(const QImage &, const WatermarkModel &, double scale)> renderWatermark;
    // (saved file path, image, kind): HistoryStore::add.
    std::function<void(const QString &filePath, const QImage &, HistoryKind)> recordHistory;
    // Text recognition and translation in the result panel.
    std::function<void(const QImage &)> processAI;
    std::function<std::optional<TemplateModel>()> quickDefaultTemplate;
    std::function<std::optional<WatermarkModel>()> quickDefaultWatermark;
    // RecordingSessionManager::shared().isActive().
    std::function<bool()> isRecordingActive;
    // RecordingSessionManager::shared().start(screen, region, settings copy).
    std::function<void(QScreen *screen, QRect region, const RecordingSettings &settings)> startRecording;
    // PinWindowManager::shared().pin(image, frame).
    std::function<void(const QImage &, QRectF frame)> pinImage;
    // RulerController::shared().present(image, screen).
    std::function<void(const QImage &, QScreen *)> presentRuler;

    // --- Seams with working defaults (tests replace them) ------------------
    // The alert sound (QApplication::beep).
    std::function<void()> beep;
    // The save panel: a path chosen for (folder, suggested name), "" when dismissed.
    // `transientFor`: the window the dialog belongs to and stays above (a
    // pin, itself above other windows), or null.
    std::function<QString(const QString &directory, const QString &suggestedName, QWidget *transientFor)> chooseSavePath;
    // The countdown of a delayed capture: true when it ran out.
    std::function<QCoro::Task<bool>(int seconds, QScreen *screen, QString message)> runCountdown;
    // The display under the mouse pointer (QCursor position), else the primary screen.
    std::function<QScreen *()> screenUnderMouseProvider;

    // --- Permission --------------------------------------------------------
    static bool ensureScreenCapturePermission();
    static bool showPermissionAlert();
    static bool resetScreenCapturePermission();

    // --- Flows (GUI thread) -------------------------------------------------
    // The tray menu's capture rows.
    QCoro::Task<void> capture(CaptureMode mode, std::shared_ptr<const TemplateModel> templ = nullptr,
                              std::shared_ptr<const WatermarkModel> watermark = nullptr, bool autoAI = false);
    // The core of every selection capture; true when the user asked to turn
    // the image (the editor's rotate outcome).
    QCoro::Task<bool> captureArea(CaptureOptions options = {});
    // Captures the display under the mouse and saves it without the overlay.
    QCoro::Task<void> captureScreenImmediately(CaptureMode mode);
    QCoro::Task<void> captureDelayed();
    QCoro::Task<void> startRuler();
    QCoro::Task<void> pickColor();
    // The editor on an existing image (delayed capture, opened file, history).
    QCoro::Task<void> openInEditor(QImage image, QScreen *screen);
    // Developer harness entries, on the primary screen.
    QCoro::Task<void> presentColorPick(QImage image);
    QCoro::Task<void> presentWindowPick(QImage image);
    QCoro::Task<void> presentAreaSelection(QImage image);
    QCoro::Task<void> openCanvasOnMainScreen(QImage image);

    QScreen *screenUnderMouse() const;
    // The screen's RandR output id (matched by name); none off X11.
    static std::optional<quint32> screenDisplayID(QScreen *screen);

    // --- Outcome and output --------------------------------------------------
    // True only for rotate. Suspends while a finished capture is written.
    QCoro::Task<bool> handleSelectionOutcome(SelectionOutcome outcome, QList<ScreenContext> contexts,
                                             std::shared_ptr<const TemplateModel> templ,
                                             std::shared_ptr<const WatermarkModel> watermark);
    // Auto-copy, save into the folder, history, toast, sound. Encoding runs
    // off the GUI thread; the task ends when everything is done.
    // `notice`: what the file lacks of what the user asked for (a template or
    // watermark that could not be drawn, a long capture whose last scroll did
    // not join); it leads the saved toast, as a warning.
    QCoro::Task<void> saveAndFinish(CaptureResult result, HistoryKind kind, QString notice = {});
    // Encodes and writes into the save folder under a free name; the path.
    QCoro::Task<Expected<QString, QString>> saveToFolder(CaptureResult result);
    // `chosenPath` empty: the dialog is asked first.
    QCoro::Task<void> saveAs(QImage image, HistoryKind kind, QString chosenPath = {});
    // The save-as dialog in the save folder with the next file name; empty when cancelled.
    QString askSaveAsPath();
    void copyImageToPasteboard(const QImage &image);

    // "Quorvel yyyy-MM-dd HH.mm.ss.<ext>".
    static QString screenshotFileName(ImageFormat format, const QDateTime &date);
    static QString fileExtension(ImageFormat format);
    // The format a typed save-as name asks for by its extension (png, jpg,
    // jpeg, tif, tiff, any case), else none.
    static std::optional<ImageFormat> formatForFileName(const QString &fileName);
    // The encoded bytes, or imageEncodingFailed. Any thread.
    static Expected<QByteArray, CaptureError> encodeImage(const QImage &image, ImageFormat format);
    // Encodes and writes atomically (any thread); with pickFreeName the name
    // is first made unique in its folder. The written path, or why not.
    static Expected<QString, QString> writeImage(const QImage &image, ImageFormat format, QString path,
                                                 bool pickFreeName);
    // `name` in `folder`, or "<base> 2.<ext>", "<base> 3.<ext>", ... when taken.
    static QString freeFilePath(const QString &folder, const QString &name);
    // Largest device pixel ratio among the screens, 2.0 when there are none.
    static double renderScale();

    // Work still running in the background (encodes of finished captures).
    int pendingSaves() const { return m_pendingSaves; }

signals:
    // A save finished (the path, or an error text); tests and the harness wait on it.
    void saveFinished(const QString &path, bool ok);

private:
    QCoro::Task<void> presentOnPrimaryScreen(QImage image, CaptureOptions options);
    bool recordingGuard(bool silent);
    // The picture as decorated, the history kind of what was really applied,
    // and the error text of a decoration that could not be drawn.
    struct Decorated
    {
        QImage image;
        HistoryKind kind = HistoryKind::plain;
        QString failure;
    };
    Decorated renderWithOptions(QImage image, const std::shared_ptr<const TemplateModel> &templ,
                                const std::shared_ptr<const WatermarkModel> &watermark) const;
    void showError(const QString &text);

    std::unique_ptr<CaptureEngine> m_engine;
    SettingsManager &m_settings;
    std::unique_ptr<SelectionOverlayController> m_controller;
    int m_pendingSaves = 0;
};
