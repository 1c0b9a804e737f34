// The capture flows and the output path with stand-ins for the engine, the
// overlay (answering for the user), the permission probe, the hooks, the
// sound and the save panel.
#include "capture/ScreenCapturePermission.h"
#include "capture/ScreenshotManager.h"
#include "core/SecretStore.h"
#include "core/SettingsManager.h"
#include "core/ToastPresenter.h"
#include "core/UserDefaults.h"
#include "decor/TemplateModel.h"
#include "decor/WatermarkModel.h"
#include "decor/WatermarkRenderer.h"
#include "editor/SelectionModel.h"
#include "editor/SelectionOverlayView.h"
#include "support/TestSupport.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QApplication>
#include <QGuiApplication>
#include <QImageReader>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

template <typename T>
T runTask(QCoro::Task<T> task)
{
    std::optional<T> out;
    auto wrapper = [&]() -> QCoro::Task<void> { out = co_await std::move(task); };
    auto running = wrapper();
    EXPECT_TRUE(testsupport::waitUntil([&] { return out.has_value(); }, 15000));
    return std::move(*out);
}

void runTask(QCoro::Task<void> task)
{
    bool done = false;
    auto wrapper = [&]() -> QCoro::Task<void> {
        co_await std::move(task);
        done = true;
    };
    auto running = wrapper();
    EXPECT_TRUE(testsupport::waitUntil([&] { return done; }, 15000));
}

QImage solid(QSize size, QColor color)
{
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    img.fill(color);
    return img;
}

class FakeEngine : public CaptureEngine {
public:
    QList<std::optional<quint32>> asked;
    std::optional<CaptureError> failure;
    QImage picture = solid({64, 48}, QColor(10, 120, 200));
    // Whether holdScreens() succeeds, and what happened in order ("hold",
    // "capture", "present", "release").
    bool canHold = true;
    QStringList *events = nullptr;
    std::optional<OverlayFirstLook> heldLook;

    bool holdScreens(const OverlayFirstLook &look) override
    {
        if (events)
            *events << QStringLiteral("hold");
        if (!canHold)
            return false;
        heldLook = look;
        return true;
    }
    void releaseScreens() override
    {
        if (events)
            *events << QStringLiteral("release");
    }

    QCoro::Task<Expected<CaptureResult, CaptureError>> captureFullScreen(std::optional<quint32> displayID) override
    {
        if (events)
            *events << QStringLiteral("capture");
        asked << displayID;
        if (failure)
            co_return unexpected(*failure);
        co_return CaptureResult{picture, CaptureMode::fullScreen, QDateTime::currentDateTime()};
    }
    QCoro::Task<RegionStreamResult> makeRegionStream(QRectF, std::optional<quint32>, QObject *,
                                                     RegionFrameCallback) override
    {
        co_return unexpected(QStringLiteral("not in tests"));
    }
};

// Records what the flow configured and answers with a scripted outcome.
class FakeController : public SelectionOverlayController {
public:
    struct Seen {
        QList<ScreenContext> contexts;
        bool autoEnterScroll, autoAI, canvasMode, recordMode, windowPickMode, colorPickMode;
        std::optional<QRectF> presetSelection;
        int templates, watermarks;
        bool hasDefaultTemplate, hasStreamFactory, hasKeyResolver;
        bool screensHeld;
    };
    QList<Seen> seen;
    QStringList *events = nullptr;
    SelectionOutcome answer = SelectionOutcome::cancelled();
    // Answers used first, in order; then `answer`.
    QList<SelectionOutcome> script;

    using SelectionOverlayController::present;
    QCoro::Task<SelectionOutcome> present(QList<ScreenContext> contexts) override
    {
        seen << Seen{contexts,   autoEnterScroll,   autoAI,
                     canvasMode, recordMode,        windowPickMode,
                     colorPickMode, presetSelection, int(templates.size()),
                     int(watermarks.size()), bool(defaultTemplate), bool(regionStreamFactory),
                     bool(selectionKeyResolver), std::exchange(screensHeld, false)};
        if (events)
            *events << QStringLiteral("present");
        co_return script.isEmpty() ? answer : script.takeFirst();
    }
};

class Flows : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        testsupport::isolateXdgDirs(dir);
        defaults = std::make_unique<UserDefaults>(dir.filePath(QStringLiteral("defaults.json")));
        settings = std::make_unique<SettingsManager>(*defaults, secrets);
        saveFolder = dir.filePath(QStringLiteral("Pictures/Quorvel"));
        settings->update([&](AppSettings &s) {
            s.screenshot.saveDirectory = saveFolder;
            s.general.playSound = true;
            s.general.autoCopyToClipboard = true;
        });
        auto engineOwned = std::make_unique<FakeEngine>();
        engine = engineOwned.get();
        auto controllerOwned = std::make_unique<FakeController>();
        controller = controllerOwned.get();
        manager = std::make_unique<ScreenshotManager>(std::move(engineOwned), *settings, std::move(controllerOwned));
        manager->beep = [this] { ++beeps; };
        manager->recordHistory = [this](const QString &path, const QImage &image, HistoryKind kind) {
            history << std::make_tuple(path, image, kind);
        };
        ScreenCapturePermission::setProbeForTesting([this] { return permitted; });
        ScreenCapturePermission::setAlertForTesting([this] {
            ++alerts;
            return false;
        });
        QObject::connect(&ToastPresenter::shared(), &ToastPresenter::shown, &toastWatch,
                         [this](const QString &text, const QString &icon) { toasts << std::make_pair(text, icon); });
        QGuiApplication::clipboard()->clear();
    }

    void TearDown() override
    {
        ScreenCapturePermission::setProbeForTesting({});
        ScreenCapturePermission::setAlertForTesting({});
    }

    QStringList savedFiles() const { return QDir(saveFolder).entryList(QDir::Files, QDir::Name); }

    QTemporaryDir dir;
    InMemorySecretStore secrets;
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<SettingsManager> settings;
    std::unique_ptr<ScreenshotManager> manager;
    FakeEngine *engine = nullptr;
    FakeController *controller = nullptr;
    QString saveFolder;
    bool permitted = true;
    int alerts = 0;
    int beeps = 0;
    QObject toastWatch;
    QList<std::pair<QString, QString>> toasts;
    QList<std::tuple<QString, QImage, HistoryKind>> history;
};

TEST_F(Flows, EachMenuModeConfiguresTheOverlayItsWay)
{
    auto templ = std::make_shared<const TemplateModel>();
    struct Row {
        CaptureMode mode;
        bool scroll, ai, window, record;
        bool keepsTemplate;
    };
    const QList<Row> rows{
        {CaptureMode::area, false, true, false, false, true},
        {CaptureMode::window, false, false, true, false, false},
        {CaptureMode::scrolling, true, false, false, false, false},
        {CaptureMode::recording, false, false, false, true, false},
    };
    int renders = 0;
    manager->renderTemplate = [&](const QImage &img, const TemplateModel &, double) {
        ++renders;
        return std::optional<QImage>(img);
    };
    for (const Row &r : rows) {
        controller->answer = SelectionOutcome::copy(solid({8, 8}, Qt::red));
        renders = 0;
        runTask(manager->capture(r.mode, templ, nullptr, true));
        ASSERT_FALSE(controller->seen.isEmpty());
        const auto &seen = controller->seen.last();
        EXPECT_EQ(seen.autoEnterScroll, r.scroll) << rawValue(r.mode).toStdString();
        EXPECT_EQ(seen.autoAI, r.ai) << rawValue(r.mode).toStdString();
        EXPECT_EQ(seen.windowPickMode, r.window);
        EXPECT_EQ(seen.recordMode, r.record);
        EXPECT_FALSE(seen.colorPickMode);
        EXPECT_FALSE(seen.canvasMode);
        EXPECT_TRUE(seen.hasStreamFactory && seen.hasKeyResolver);
        EXPECT_EQ(seen.contexts.size(), QGuiApplication::screens().size());
        EXPECT_EQ(renders, r.keepsTemplate ? 1 : 0) << rawValue(r.mode).toStdString();
    }
    // Full screen skips the overlay and saves the display under the mouse.
    const int presented = controller->seen.size();
    runTask(manager->capture(CaptureMode::fullScreen));
    EXPECT_EQ(controller->seen.size(), presented);
    EXPECT_EQ(savedFiles().size(), 1);
    ASSERT_EQ(history.size(), 1);
    EXPECT_EQ(std::get<2>(history.first()), HistoryKind::plain);
}

TEST_F(Flows, PresetSelectionOpensTheCanvasAndHookListsReachTheOverlay)
{
    manager->quickTemplates = [] { return QList<TemplateModel>{TemplateModel{}, TemplateModel{}}; };
    int defaultAsked = 0;
    manager->quickDefaultTemplate = [&] {
        ++defaultAsked;
        return std::optional<TemplateModel>();
    };
    CaptureOptions canvas;
    canvas.contexts = {ScreenContext{QGuiApplication::primaryScreen(), solid({30, 30}, Qt::white)}};
    canvas.presetSelection = QRectF(1, 2, 3, 4);
    runTask(manager->captureArea(canvas));
    runTask(manager->captureArea(CaptureOptions{}));
    ASSERT_EQ(controller->seen.size(), 2);
    EXPECT_TRUE(controller->seen[0].canvasMode);
    EXPECT_EQ(controller->seen[0].presetSelection, QRectF(1, 2, 3, 4));
    EXPECT_EQ(controller->seen[0].templates, 2);
    EXPECT_EQ(controller->seen[0].watermarks, 0); // no hook: empty list
    EXPECT_TRUE(controller->seen[0].hasDefaultTemplate);
    EXPECT_EQ(defaultAsked, 0);                   // handed over, not called
    EXPECT_EQ(engine->asked.size(), 1);           // given contexts are not re-captured
    EXPECT_FALSE(controller->seen[1].canvasMode);
    EXPECT_FALSE(controller->seen[1].presetSelection);
}

TEST_F(Flows, APlainStartHoldsTheDisplaysFromTheGrabUntilTheOverlayIsUp)
{
    QStringList events;
    engine->events = &events;
    controller->events = &events;
    const auto screens = QGuiApplication::screens().size();
    const QStringList captures(screens, QStringLiteral("capture"));

    // Held before the first grab, let go once the overlay is presented (its
    // windows are over the displays then), under the overlay's own veil.
    runTask(manager->captureArea(CaptureOptions{}));
    EXPECT_EQ(events, (QStringList{"hold"} + captures + QStringList{"present", "release"}));
    ASSERT_EQ(controller->seen.size(), 1);
    EXPECT_TRUE(controller->seen.last().screensHeld);
    ASSERT_TRUE(engine->heldLook);
    EXPECT_EQ(engine->heldLook->veil, SelectionOverlayView::veilColor(false));

    // A session that opens on a selection shows no plain start: nothing held.
    events.clear();
    CaptureOptions canvas;
    canvas.contexts = {ScreenContext{QGuiApplication::primaryScreen(), solid({30, 30}, Qt::white)}};
    canvas.presetSelection = QRectF(1, 2, 3, 4);
    runTask(manager->captureArea(canvas));
    EXPECT_EQ(events, QStringList{"present"});
    EXPECT_FALSE(controller->seen.last().screensHeld);

    // A failing grab lets the displays go without an overlay.
    events.clear();
    engine->failure = CaptureError::captureFailed(QStringLiteral("boom"));
    EXPECT_FALSE(runTask(manager->captureArea()));
    EXPECT_EQ(events, (QStringList{"hold", "capture", "release"}));
    engine->failure.reset();

    // Displays that cannot be held (a compositor runs): captured live, and
    // the overlay is told so.
    events.clear();
    engine->canHold = false;
    runTask(manager->captureArea(CaptureOptions{}));
    EXPECT_EQ(events, (QStringList{"hold"} + captures + QStringList{"present"}));
    EXPECT_FALSE(controller->seen.last().screensHeld);
}

TEST_F(Flows, AFailingDisplayShowsOneErrorToastAndNoOverlay)
{
    engine->failure = CaptureError::captureFailed(QStringLiteral("boom"));
    EXPECT_FALSE(runTask(manager->captureArea()));
    EXPECT_TRUE(controller->seen.isEmpty());
    ASSERT_EQ(toasts.size(), 1);
    EXPECT_EQ(toasts.first().first, QStringLiteral("屏幕捕获失败：boom"));
    EXPECT_EQ(toasts.first().second, QStringLiteral("xmark.circle"));

    toasts.clear();
    runTask(manager->captureScreenImmediately(CaptureMode::fullScreen));
    ASSERT_EQ(toasts.size(), 1);
    EXPECT_EQ(toasts.first().second, QStringLiteral("xmark.circle"));
    EXPECT_TRUE(savedFiles().isEmpty());
}

TEST_F(Flows, RecordingRunningRefusesCapturesAndMissingPermissionStopsThem)
{
    bool recording = true;
    manager->isRecordingActive = [&] { return recording; };
    runTask(manager->capture(CaptureMode::window));
    runTask(manager->captureDelayed());
    runTask(manager->pickColor());
    runTask(manager->startRuler());
    EXPECT_EQ(toasts.size(), 4);
    for (const auto &[text, icon] : toasts) {
        EXPECT_EQ(text, QStringLiteral("录制进行中 · 请先停止录制"));
        EXPECT_EQ(icon, QStringLiteral("record.circle"));
    }
    toasts.clear();
    runTask(manager->capture(CaptureMode::recording)); // silent
    EXPECT_TRUE(toasts.isEmpty());
    EXPECT_TRUE(engine->asked.isEmpty());

    recording = false;
    permitted = false;
    runTask(manager->capture(CaptureMode::area));
    EXPECT_EQ(alerts, 1);
    EXPECT_TRUE(engine->asked.isEmpty());
    EXPECT_TRUE(controller->seen.isEmpty());
    permitted = true;
    EXPECT_TRUE(ScreenshotManager::ensureScreenCapturePermission());
    EXPECT_EQ(alerts, 1);
    EXPECT_FALSE(ScreenshotManager::resetScreenCapturePermission());

    // A Wayland session: the X probe answers through XWayland, but the
    // screen cannot be read. Not granted, and the alert explains it.
    const QByteArray savedType = qgetenv("XDG_SESSION_TYPE");
    qputenv("XDG_SESSION_TYPE", "wayland");
    EXPECT_FALSE(ScreenshotManager::ensureScreenCapturePermission());
    EXPECT_EQ(alerts, 2);
    runTask(manager->capture(CaptureMode::area));
    EXPECT_TRUE(engine->asked.isEmpty());
    qputenv("XDG_SESSION_TYPE", savedType);
}

// The alert a user gets when the screen cannot be read, as a screen reader
// reads it: it explains the X11 situation and names no permission to grant.
TEST(ScreenAccessAlert, ExplainsTheSessionAndNamesNoPermission)
{
    QStringList read;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        poll.stop();
        read = testsupport::readAloud(box);
        box->buttons().first()->click();
    });
    poll.start(20);
    EXPECT_FALSE(ScreenCapturePermission::showAlert());
    const QString all = read.join(QLatin1Char('\n'));
    ASSERT_TRUE(read.contains(QStringLiteral("无法读取屏幕画面"))) << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("Wayland")) && all.contains(QStringLiteral("DISPLAY"))) << all.toStdString();
    EXPECT_TRUE(read.contains(QStringLiteral("好"))) << all.toStdString();
    const QStringList forbidden = testsupport::otherPlatformWords() << QStringLiteral("权限");
    for (const QString &word : forbidden)
        EXPECT_FALSE(all.contains(word)) << all.toStdString();
}

TEST_F(Flows, CopyRendersTemplateThenWatermarkAndWritesNothing)
{
    QStringList order;
    manager->renderTemplate = [&](const QImage &img, const TemplateModel &, double scale) {
        order << QStringLiteral("template");
        EXPECT_GT(scale, 0);
        QImage framed = solid(img.size() + QSize(20, 20), Qt::black);
        return std::optional<QImage>(framed);
    };
    manager->renderWatermark = [&](const QImage &img, const WatermarkModel &, double) {
        order << QStringLiteral("watermark");
        QImage marked = img.copy();
        marked.setPixel(0, 0, qRgb(1, 2, 3));
        return std::optional<QImage>(marked);
    };
    for (bool sound : {true, false}) {
        settings->update([&](AppSettings &s) { s.general.playSound = sound; });
        beeps = 0;
        order.clear();
        const bool rotate = runTask(manager->handleSelectionOutcome(
            SelectionOutcome::copy(solid({10, 10}, Qt::green)), {}, std::make_shared<const TemplateModel>(),
            std::make_shared<const WatermarkModel>()));
        EXPECT_FALSE(rotate);
        EXPECT_EQ(order, (QStringList{QStringLiteral("template"), QStringLiteral("watermark")}));
        const QImage copied = QGuiApplication::clipboard()->image();
        EXPECT_EQ(copied.size(), QSize(30, 30));
        EXPECT_EQ(copied.pixel(0, 0), qRgb(1, 2, 3));
        EXPECT_EQ(beeps, sound ? 1 : 0);
    }
    EXPECT_TRUE(savedFiles().isEmpty());
    EXPECT_TRUE(history.isEmpty());
    EXPECT_TRUE(toasts.isEmpty());
}

TEST_F(Flows, FinishAndApplyOutcomesSaveWithTheKindOfWhatWasApplied)
{
    manager->renderTemplate = [](const QImage &img, const TemplateModel &, double) {
        return std::optional<QImage>(solid(img.size() + QSize(4, 4), Qt::black));
    };
    manager->renderWatermark = [](const QImage &, const WatermarkModel &, double) {
        return std::optional<QImage>(); // a failed render keeps the image
    };
    auto templ = std::make_shared<const TemplateModel>();
    auto mark = std::make_shared<const WatermarkModel>();
    const QImage shot = solid({10, 10}, Qt::green);

    runTask(manager->handleSelectionOutcome(SelectionOutcome::finish(shot), {}, templ, mark));
    runTask(manager->handleSelectionOutcome(SelectionOutcome::applyWatermark(shot, *mark), {}, templ, nullptr));
    runTask(manager->handleSelectionOutcome(SelectionOutcome::applyTemplate(shot, *templ), {}, nullptr, mark));
    runTask(manager->handleSelectionOutcome(SelectionOutcome::finish(shot), {}, nullptr, mark));
    const QString failed = QStringLiteral("水印叠加失败，已保存到 Quorvel");
    const struct
    {
        HistoryKind kind;
        QSize size;
        QString toast;
    } expected[] = {
        {HistoryKind::template_, {14, 14}, failed}, // framed; the watermark is missing and said so
        {HistoryKind::plain, {10, 10}, failed},     // the template option is not used
        {HistoryKind::template_, {14, 14}, QStringLiteral("已保存到 Quorvel")},
        {HistoryKind::plain, {10, 10}, failed},
    };
    ASSERT_EQ(history.size(), 4);
    ASSERT_EQ(toasts.size(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(std::get<2>(history[i]), expected[i].kind) << i;
        EXPECT_EQ(std::get<1>(history[i]).size(), expected[i].size) << i;
        EXPECT_EQ(toasts[i].first, expected[i].toast) << i;
        EXPECT_EQ(ToastPresenter::isErrorIcon(toasts[i].second), expected[i].toast == failed) << i;
    }
    EXPECT_EQ(savedFiles().size(), 4);
    EXPECT_EQ(beeps, 4);

    // A long capture known to be incomplete is saved, and the message says so first.
    SelectionOutcome partial = SelectionOutcome::finish(solid({10, 40}, Qt::green));
    partial.notice = QStringLiteral("长图不完整：最后的滚动未能拼接");
    runTask(manager->handleSelectionOutcome(partial, {}, nullptr, nullptr));
    EXPECT_EQ(savedFiles().size(), 5);
    ASSERT_EQ(toasts.size(), 5);
    EXPECT_EQ(toasts.last(), std::make_pair(QStringLiteral("长图不完整：最后的滚动未能拼接，已保存到 Quorvel"),
                                            QStringLiteral("exclamationmark.triangle.fill")));
}

TEST_F(Flows, ATemplateThatCannotBeDrawnIsNeverPassedOffAsApplied)
{
    manager->renderTemplate = [](const QImage &, const TemplateModel &, double) { return std::optional<QImage>(); };
    const QImage shot = solid({10, 10}, Qt::green);
    runTask(manager->handleSelectionOutcome(SelectionOutcome::copy(shot), {}, std::make_shared<const TemplateModel>(),
                                            nullptr));
    ASSERT_EQ(toasts.size(), 1);
    EXPECT_EQ(toasts[0].first, QStringLiteral("模板合成失败"));
    EXPECT_TRUE(ToastPresenter::isErrorIcon(toasts[0].second));
    EXPECT_EQ(QGuiApplication::clipboard()->image().size(), QSize(10, 10));
    runTask(manager->handleSelectionOutcome(SelectionOutcome::applyTemplate(shot, TemplateModel{}), {}, nullptr,
                                            nullptr));
    ASSERT_EQ(history.size(), 1);
    EXPECT_EQ(std::get<2>(history[0]), HistoryKind::plain);
    EXPECT_EQ(toasts.last().first, QStringLiteral("模板合成失败，已保存到 Quorvel"));
}

TEST_F(Flows, AWatermarkOnARatioTwoCanvasLandsInItsCornerOfTheSavedFile)
{
    // The editor canvas and delayed captures hand over images that carry the
    // screen's ratio; the file must show the mark where it was asked for.
    manager->renderWatermark = [](const QImage &img, const WatermarkModel &w, double) {
        return renderWatermarkImage(img, w, 2);
    };
    QImage shot = solid({800, 500}, Qt::white);
    shot.setDevicePixelRatio(2);
    WatermarkModel mark;
    mark.text = QStringLiteral("WWWW");
    mark.position = WatermarkPosition::bottomRight;
    mark.opacity = 1;
    runTask(manager->handleSelectionOutcome(SelectionOutcome::applyWatermark(shot, mark), {}, nullptr, nullptr));
    ASSERT_EQ(savedFiles().size(), 1);
    const QImage saved(QDir(saveFolder).filePath(savedFiles().first()));
    ASSERT_EQ(saved.size(), QSize(800, 500));
    QRect ink;
    for (int y = 0; y < saved.height(); ++y)
        for (int x = 0; x < saved.width(); ++x)
            if (qGray(saved.pixel(x, y)) < 128)
                ink |= QRect(x, y, 1, 1);
    ASSERT_FALSE(ink.isEmpty());
    // 22.4 pixels in from the right and bottom edges, at the 28-pixel size of scale 2.
    EXPECT_NEAR(ink.right(), 800 - 22.4, 4);
    EXPECT_LE(ink.bottom(), 500 - 22.4); // the line box ends there; the letters end above its descent
    EXPECT_GT(ink.bottom(), 500 - 22.4 - 16);
    EXPECT_GT(ink.height(), 14);
    EXPECT_LT(ink.height(), 40);
}

TEST_F(Flows, HandOffsRunAfterTheFlowAndRecordNeedsAValidScreen)
{
    QList<QRectF> pins;
    int ai = 0;
    QList<std::pair<QRect, int>> recordings;
    manager->pinImage = [&](const QImage &, QRectF frame) { pins << frame; };
    manager->processAI = [&](const QImage &) { ++ai; };
    manager->startRecording = [&](QScreen *, QRect region, const RecordingSettings &s) {
        recordings << std::make_pair(region, s.fps);
    };
    const QList<ScreenContext> contexts{ScreenContext{QGuiApplication::primaryScreen(), solid({8, 8}, Qt::white)}};
    const QImage img = solid({5, 5}, Qt::blue);

    runTask(manager->handleSelectionOutcome(SelectionOutcome::pin(img, QRectF(1, 2, 30, 40)), contexts, nullptr, nullptr));
    runTask(manager->handleSelectionOutcome(SelectionOutcome::aiProcess(img), contexts, nullptr, nullptr));
    EXPECT_TRUE(pins.isEmpty());
    EXPECT_EQ(ai, 0);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !pins.isEmpty() && ai == 1; }));
    EXPECT_EQ(pins.first(), QRectF(1, 2, 30, 40));

    const int fpsBefore = settings->settings().recording.fps;
    runTask(manager->handleSelectionOutcome(SelectionOutcome::record(QRectF(10, 20, 300, 200), 1), contexts, nullptr, nullptr));
    runTask(manager->handleSelectionOutcome(SelectionOutcome::record(QRectF(10, 20, 300, 200), -1), contexts, nullptr, nullptr));
    runTask(manager->handleSelectionOutcome(SelectionOutcome::record(QRectF(10, 20, 300, 200), 0), contexts, nullptr, nullptr));
    // Changed after the outcome: the recording keeps the values it was given.
    settings->update([](AppSettings &s) { s.recording.fps = s.recording.fps == 30 ? 60 : 30; });
    ASSERT_TRUE(testsupport::waitUntil([&] { return !recordings.isEmpty(); }));
    QCoreApplication::processEvents();
    ASSERT_EQ(recordings.size(), 1);
    EXPECT_EQ(recordings.first().first, QRect(10, 20, 300, 200));
    EXPECT_EQ(recordings.first().second, fpsBefore);

    EXPECT_FALSE(runTask(manager->handleSelectionOutcome(SelectionOutcome::cancelled(), contexts, nullptr, nullptr)));
    EXPECT_TRUE(runTask(manager->handleSelectionOutcome(SelectionOutcome::rotate(), contexts, nullptr, nullptr)));
    EXPECT_TRUE(savedFiles().isEmpty());
    EXPECT_EQ(beeps, 0);
}

TEST_F(Flows, FileNamesAndEncodingsFollowTheFormat)
{
    const QDateTime at(QDate(2025, 3, 3), QTime(9, 5, 7));
    struct Row {
        ImageFormat format;
        QString name;
        QByteArray readerFormat;
    };
    const QList<Row> rows{
        {ImageFormat::png, QStringLiteral("Quorvel 2025-03-03 09.05.07.png"), "png"},
        {ImageFormat::jpeg, QStringLiteral("Quorvel 2025-03-03 09.05.07.jpg"), "jpeg"},
        {ImageFormat::tiff, QStringLiteral("Quorvel 2025-03-03 09.05.07.tiff"), "tiff"},
    };
    for (const Row &r : rows) {
        EXPECT_EQ(ScreenshotManager::screenshotFileName(r.format, at), r.name);
        settings->update([&](AppSettings &s) { s.screenshot.defaultFormat = r.format; });
        const auto saved = runTask(manager->saveToFolder(CaptureResult{solid({40, 30}, Qt::red), CaptureMode::area, at}));
        ASSERT_TRUE(saved.hasValue()) << saved.error().toStdString();
        EXPECT_EQ(QFileInfo(saved.value()).fileName(), r.name);
        QImageReader reader(saved.value());
        EXPECT_EQ(reader.format(), r.readerFormat);
        const QImage back = reader.read();
        EXPECT_EQ(back.size(), QSize(40, 30));
        EXPECT_FALSE(back.hasAlphaChannel()); // opaque captures are written without alpha
    }
}

TEST_F(Flows, SavesWithinOneSecondGetFreeNames)
{
    const QDateTime at(QDate(2025, 3, 3), QTime(9, 5, 7));
    const QImage first = solid({20, 20}, Qt::red);
    const QImage second = solid({20, 20}, Qt::blue);
    runTask(manager->saveAndFinish(CaptureResult{first, CaptureMode::area, at}, HistoryKind::plain));
    runTask(manager->saveAndFinish(CaptureResult{second, CaptureMode::area, at}, HistoryKind::plain));
    EXPECT_EQ(savedFiles(), (QStringList{QStringLiteral("Quorvel 2025-03-03 09.05.07 2.png"),
                                         QStringLiteral("Quorvel 2025-03-03 09.05.07.png")}));
    ASSERT_EQ(history.size(), 2);
    EXPECT_NE(std::get<0>(history[0]), std::get<0>(history[1]));
    EXPECT_EQ(QImage(std::get<0>(history[0])).pixel(1, 1), qRgb(255, 0, 0));
    EXPECT_EQ(QImage(std::get<0>(history[1])).pixel(1, 1), qRgb(0, 0, 255));
}

TEST_F(Flows, AnUnwritableFolderShowsTheErrorButKeepsTheClipboardAndSound)
{
    const QString blocker = dir.filePath(QStringLiteral("not-a-folder"));
    QFile f(blocker);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    settings->update([&](AppSettings &s) { s.screenshot.saveDirectory = blocker + QStringLiteral("/Quorvel"); });
    runTask(manager->saveAndFinish(CaptureResult{solid({12, 9}, Qt::magenta), CaptureMode::area,
                                                 QDateTime::currentDateTime()},
                                   HistoryKind::plain));
    ASSERT_EQ(toasts.size(), 1);
    EXPECT_TRUE(toasts.first().first.startsWith(QStringLiteral("保存失败："))) << toasts.first().first.toStdString();
    EXPECT_EQ(toasts.first().second, QStringLiteral("xmark.circle"));
    EXPECT_EQ(QGuiApplication::clipboard()->image().size(), QSize(12, 9));
    EXPECT_EQ(beeps, 1);
    EXPECT_TRUE(history.isEmpty());
}

TEST_F(Flows, SaveAsEncodesByTheTypedExtension)
{
    settings->update([](AppSettings &s) { s.screenshot.defaultFormat = ImageFormat::jpeg; });
    QString offered;
    QString answer;
    manager->chooseSavePath = [&](const QString &folder, const QString &name, QWidget *) {
        offered = QDir(folder).filePath(name);
        return answer;
    };
    const QImage img = solid({16, 16}, Qt::yellow);
    struct Row {
        QString typed, written;
        QByteArray format;
    };
    const QList<Row> rows{
        {QStringLiteral("a.png"), QStringLiteral("a.png"), "png"},
        {QStringLiteral("b.JPEG"), QStringLiteral("b.JPEG"), "jpeg"},
        {QStringLiteral("c.tif"), QStringLiteral("c.tif"), "tiff"},
        {QStringLiteral("d"), QStringLiteral("d.jpg"), "jpeg"},
    };
    for (const Row &r : rows) {
        answer = dir.filePath(r.typed);
        runTask(manager->saveAs(img, HistoryKind::plain));
        QImageReader reader(dir.filePath(r.written));
        EXPECT_EQ(reader.format(), r.format) << r.typed.toStdString();
    }
    EXPECT_TRUE(offered.startsWith(saveFolder + QStringLiteral("/Quorvel ")));
    EXPECT_TRUE(offered.endsWith(QStringLiteral(".jpg")));
    EXPECT_EQ(history.size(), 4);
    EXPECT_EQ(beeps, 4);
    EXPECT_TRUE(toasts.isEmpty());

    answer.clear(); // dismissed
    runTask(manager->saveAs(img, HistoryKind::plain));
    EXPECT_EQ(history.size(), 4);
}

TEST_F(Flows, DelayedCaptureCountsAtLeastOneSecondAndStopsWhenCancelled)
{
    settings->update([](AppSettings &s) { s.screenshot.delayedCaptureSeconds = 0; });
    QList<std::pair<int, QString>> countdowns;
    bool runOut = false;
    manager->runCountdown = [&](int seconds, QScreen *, QString message) -> QCoro::Task<bool> {
        countdowns << std::make_pair(seconds, message);
        co_return runOut;
    };
    runTask(manager->captureDelayed());
    ASSERT_EQ(countdowns.size(), 1);
    EXPECT_EQ(countdowns.first(), std::make_pair(1, QStringLiteral("秒后截取整屏")));
    EXPECT_TRUE(engine->asked.isEmpty());
    EXPECT_TRUE(toasts.isEmpty());

    runOut = true;
    engine->failure = CaptureError::displayNotFound();
    runTask(manager->captureDelayed());
    EXPECT_EQ(engine->asked.size(), 1);
    ASSERT_EQ(toasts.size(), 1);
    EXPECT_EQ(toasts.first().first, QStringLiteral("未找到可用显示器"));
}

TEST_F(Flows, TheEditorOpensOnOneScreenAndTurnsTheImageOnRequest)
{
    QImage wide = solid({80, 40}, Qt::darkGreen);
    controller->script = {SelectionOutcome::rotate(), SelectionOutcome::rotate()};
    controller->answer = SelectionOutcome::cancelled();
    runTask(manager->openInEditor(wide, QGuiApplication::primaryScreen()));
    ASSERT_EQ(controller->seen.size(), 3);
    for (const auto &seen : controller->seen) {
        EXPECT_TRUE(seen.canvasMode);
        ASSERT_EQ(seen.contexts.size(), 1);
        EXPECT_EQ(seen.contexts.first().screen, QGuiApplication::primaryScreen());
    }
    const QRectF first = *controller->seen[0].presetSelection;
    const QRectF turned = *controller->seen[1].presetSelection;
    const QRectF half = *controller->seen[2].presetSelection;
    EXPECT_GT(first.width(), first.height());
    EXPECT_GT(turned.height(), turned.width());
    EXPECT_EQ(half.size(), first.size());
    EXPECT_TRUE(engine->asked.isEmpty()); // the displays are never frozen
}

} // namespace
