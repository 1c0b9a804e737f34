#include "devtools/CaptureSelfTests.h"

#include "capture/EditorCanvas.h"
#include "capture/HistoryStore.h"
#include "capture/ScreenshotManager.h"
#include "core/StderrLine.h"
#include "devtools/DemoImage.h"
#include "devtools/Footprint.h"
#include "devtools/HarnessSteps.h"
#include "devtools/TestImages.h"
#include "editor/SelectionModel.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>

#include <cmath>
#include <cstdio>

namespace {
// The stress test's lines carry printf figures; each still leaves as one write.
template <typename... Args>
void printLine(const char *format, Args... args)
{
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, format, args...);
    writeStderrLine(QString::fromUtf8(buffer));
}

void callIfSet(SelectionModel *model, SelectionModel::Action SelectionModel::*action)
{
    if (model)
        SelectionModel::call(model->*action);
}
} // namespace

QCoro::Task<void> stressSelfTest(HarnessContext context)
{
    auto start = harnessWait(500);
    co_await start;
    ScreenshotManager &screenshots = *context.screenshots;
    const QSize size = mainScreenPixelSize().value_or(QSize());
    const double baseline = currentFootprintMB();
    printLine("STRESS: baseline %.0f MB", baseline);
    for (int round = 1; round <= 10; ++round) {
        const QImage image = makeDemoImage(size.width(), size.height());
        if (image.isNull())
            break;
        screenshots.openCanvasOnMainScreen(image);
        auto open = harnessWait(700);
        co_await open;
        callIfSet(overlayModel(screenshots), &SelectionModel::onCancel);
        auto close = harnessWait(300);
        co_await close;
        printLine("STRESS: round %d → %.0f MB", round, currentFootprintMB());
    }
    auto settle = harnessWait(1000);
    co_await settle;
    const double final = currentFootprintMB();
    printLine("STRESS: final %.0f MB (Δ%+.0f)", final, final - baseline);
    harnessExit(0);
}

QCoro::Task<void> rotateSelfTest(HarnessContext context)
{
    auto start = harnessWait(500);
    co_await start;
    const QString prefix = QStringLiteral("ROTATE: ");
    const QImage testImage = makeRedBlueTestImage();
    const std::optional<QImage> turned = testImage.isNull() ? std::nullopt : rotateImageClockwise(testImage);
    if (turned && turned->height() >= 2) {
        const QImage pixels = turned->convertToFormat(QImage::Format_ARGB32_Premultiplied);
        // Bytes of a pixel: blue, green, red, alpha.
        const uchar *top = pixels.constScanLine(0);
        const uchar *bottom = pixels.constScanLine(1);
        const bool topRed = top[2] > 200 && top[1] < 60;
        const bool bottomBlue = bottom[0] > 200 && bottom[2] < 60;
        writeStderrLine(QStringLiteral("cw-check size=%1x%2 topRed=%3 bottomBlue=%4")
                            .arg(turned->width())
                            .arg(turned->height())
                            .arg(topRed ? "true" : "false", bottomBlue ? "true" : "false"),
                        prefix);
    }
    const QImage demo = makeDemoImage(800, 500);
    if (demo.isNull()) {
        writeStderrLine(QStringLiteral("no demo image"), prefix);
        harnessExit(1);
    }
    ScreenshotManager &screenshots = *context.screenshots;
    if (QScreen *screen = screenshots.screenUnderMouse())
        screenshots.openInEditor(demo, screen);

    // Each step reads the model afresh: a turn presents a new overlay.
    struct Step { const char *label; SelectionModel::Action SelectionModel::*action; };
    const Step steps[] = {{"presented ", &SelectionModel::onRotate},
                          {"after rotate ", &SelectionModel::onRotate},
                          {"after rotate2 ", &SelectionModel::onCancel}};
    for (const Step &step : steps) {
        auto shown = harnessWait(1500);
        co_await shown;
        writeStderrLine(QLatin1String(step.label) + describeSelection(screenshots), prefix);
        callIfSet(overlayModel(screenshots), step.action);
    }
    auto end = harnessWait(500);
    co_await end;
    harnessExit(0);
}

QCoro::Task<void> areaCaptureSelfTest(HarnessContext context)
{
    auto start = harnessWait(500);
    co_await start;
    ScreenshotManager &screenshots = *context.screenshots;
    const QString prefix = QStringLiteral("E2EAREA: ");
    if (context.captureTask)
        context.captureTask();
    // The displays are frozen and the overlay is up after a few hundred ms;
    // a loaded machine gets up to 10 s more.
    auto overlay = harnessWaitForOverlay(screenshots, 3000);
    co_await overlay;

    // The expectation follows the display the rectangle is selected on.
    const QRectF rect(200, 150, 400, 300);
    const QList<ScreenContext> &contexts = screenshots.selectionController().contexts();
    const QScreen *screen = !contexts.isEmpty() && contexts.first().screen ? contexts.first().screen.data()
                                                                          : QGuiApplication::primaryScreen();
    const double ratio = screen ? screen->devicePixelRatio() : 1.0;
    const qint64 expectW = std::lround(rect.width() * ratio);
    const qint64 expectH = std::lround(rect.height() * ratio);
    const std::optional<QUuid> before = newestHistoryID(context);
    screenshots.selectionController().debugFinish(rect);

    auto saved = harnessWaitForCapture(context, before, 2000);
    co_await saved;
    const QList<HistoryEntry> &entries = context.history->entries();
    if (entries.isEmpty()) {
        writeStderrLine(QStringLiteral("no history entry"), prefix);
        harnessExit(1);
    }
    const HistoryEntry &first = entries.first();
    writeStderrLine(QStringLiteral("saved %1 %2x%3px expect %4x%5")
                        .arg(QFileInfo(first.filePath).fileName())
                        .arg(first.pixelWidth)
                        .arg(first.pixelHeight)
                        .arg(expectW)
                        .arg(expectH),
                    prefix);
    harnessExit(first.pixelWidth == expectW && first.pixelHeight == expectH ? 0 : 1);
}
