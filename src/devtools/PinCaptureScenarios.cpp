#include "devtools/PinCaptureScenarios.h"

#include "capture/HistoryStore.h"
#include "capture/ScreenshotManager.h"
#include "core/AppSettings.h"
#include "core/HarnessText.h"
#include "core/SettingsManager.h"
#include "core/StderrLine.h"
#include "devtools/DemoImage.h"
#include "devtools/HarnessSteps.h"
#include "devtools/TestImages.h"
#include "editor/SelectionModel.h"

#include <cstdlib>

namespace {
const QRectF presetRect(200, 200, 400, 300);
const QRectF delayedFallbackRect(100, 100, 400, 300);

std::optional<QRectF> overlayPreset(const ScreenshotManager &screenshots)
{
    const SelectionModel *model = overlayModel(screenshots);
    return model ? model->selectionRect() : std::nullopt;
}

QString overlayCheckLine(const ScreenshotManager &screenshots)
{
    const std::optional<QRectF> preset = overlayPreset(screenshots);
    return QStringLiteral("overlayVisible=%1 presetRect=%2")
        .arg(harnessBool(overlayWindowVisible()), preset ? harnessRect(*preset) : QStringLiteral("nil"));
}
} // namespace

QCoro::Task<void> historySelfTest(HarnessContext context)
{
    auto start = harnessWait(500);
    co_await start;
    ScreenshotManager &screenshots = *context.screenshots;
    if (context.captureTask)
        context.captureTask();
    auto overlay = harnessWaitForOverlay(screenshots, 4000);
    co_await overlay;
    const std::optional<QUuid> before = newestHistoryID(context);
    screenshots.selectionController().debugFinish(presetRect);
    // Saving, the history entry and the background text recognition.
    auto saved = harnessWaitForCapture(context, before, 3000);
    co_await saved;

    const QList<HistoryEntry> &entries = context.history->entries();
    writeStderrLine(QStringLiteral("HISTORY TEST: %1 entries; first=%2")
                        .arg(entries.size())
                        .arg(entries.isEmpty() ? QStringLiteral("none") : describeHistoryEntry(entries.first())));
    writeStderrLine(QStringLiteral("HISTORY OCR: ") + (entries.isEmpty() ? QString() : entries.first().ocrText.left(120)));
    harnessExit(0);
}

QCoro::Task<void> delayedCaptureSelfTest(HarnessContext context)
{
    auto start = harnessWait(500);
    co_await start;
    ScreenshotManager &screenshots = *context.screenshots;
    // A real, persisted change of the user's settings: it stays after the test.
    context.settings->update([](AppSettings &s) { s.screenshot.delayedCaptureSeconds = 1; });
    screenshots.captureDelayed();
    // The one-second countdown, the capture and the editor.
    auto editor = harnessWaitForOverlay(screenshots, 9000);
    co_await editor;
    writeStderrLine(QStringLiteral("DELAY TEST: ") + overlayCheckLine(screenshots));
    const std::optional<QUuid> before = newestHistoryID(context);
    screenshots.selectionController().debugFinish(overlayPreset(screenshots).value_or(delayedFallbackRect));
    auto saved = harnessWaitForCapture(context, before, 2500);
    co_await saved;
    const QList<HistoryEntry> &entries = context.history->entries();
    writeStderrLine(QStringLiteral("DELAY TEST HISTORY: ")
                    + (entries.isEmpty() ? QStringLiteral("none")
                                         : QStringLiteral("%1x%2 %3B")
                                               .arg(entries.first().pixelWidth)
                                               .arg(entries.first().pixelHeight)
                                               .arg(entries.first().fileSize)));
    harnessExit(0);
}

QCoro::Task<void> delay8SelfTest(HarnessContext context)
{
    auto start = harnessWait(500);
    co_await start;
    ScreenshotManager &screenshots = *context.screenshots;
    const std::optional<QSize> size = mainScreenPixelSize();
    if (!size)
        harnessExit(1);
    const QImage striped = makeStripedBlockImage(makeDemoImage(size->width(), size->height()));
    if (striped.isNull())
        harnessExit(1);
    screenshots.openCanvasOnMainScreen(striped);
    auto editor = harnessWaitForOverlay(screenshots, 3000);
    co_await editor;
    writeStderrLine(QStringLiteral("DELAY8: ") + overlayCheckLine(screenshots));
    const std::optional<QRectF> preset = overlayPreset(screenshots);
    if (!preset)
        harnessExit(1);
    const std::optional<QUuid> before = newestHistoryID(context);
    // The canvas selection is the striped image's place: the saved file is that image.
    screenshots.selectionController().debugFinish(*preset);
    auto saved = harnessWaitForCapture(context, before, 2500);
    co_await saved;
    const QList<HistoryEntry> &entries = context.history->entries();
    const HistoryEntry *first = entries.isEmpty() ? nullptr : &entries.first();
    writeStderrLine(QStringLiteral("DELAY8 HISTORY: %1 expected≈%2x%3")
                        .arg(first ? QStringLiteral("%1x%2").arg(first->pixelWidth).arg(first->pixelHeight)
                                   : QStringLiteral("none"))
                        .arg(size->width())
                        .arg(size->height()));
    const bool close = first && std::llabs(first->pixelWidth - size->width()) <= 4
                       && std::llabs(first->pixelHeight - size->height()) <= 4;
    harnessExit(close ? 0 : 1);
}
