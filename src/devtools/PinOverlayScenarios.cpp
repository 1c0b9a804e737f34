#include "devtools/PinOverlayScenarios.h"

#include "capture/ScreenshotManager.h"
#include "core/HarnessText.h"
#include "core/StderrLine.h"
#include "devtools/DemoImage.h"
#include "devtools/HarnessSteps.h"
#include "devtools/TestImages.h"
#include "editor/SelectionModel.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QScreen>

namespace {
// "true", "false", or "nil" without an overlay to read the flag from.
QString flag(std::optional<bool> value)
{
    return value ? harnessBool(*value) : QStringLiteral("nil");
}

void cancelOverlay(const ScreenshotManager &screenshots)
{
    if (SelectionModel *model = overlayModel(screenshots))
        SelectionModel::call(model->onCancel);
}

QString clipboardText()
{
    const QString text = QGuiApplication::clipboard()->text();
    return text.isEmpty() ? QStringLiteral("nil") : text;
}

// The demo picture at the primary screen's pixel size; exits 1 without one.
QImage screenSizedDemoImage()
{
    const std::optional<QSize> size = mainScreenPixelSize();
    if (!size)
        harnessExit(1);
    const QImage image = makeDemoImage(size->width(), size->height());
    if (image.isNull())
        harnessExit(1);
    return image;
}
} // namespace

QCoro::Task<void> windowPickSelfTest(HarnessContext context)
{
    auto start = harnessWait(500);
    co_await start;
    ScreenshotManager &screenshots = *context.screenshots;
    const QImage image = screenSizedDemoImage();
    screenshots.presentWindowPick(image);
    auto open = harnessWaitForOverlay(screenshots, 2000);
    co_await open;
    SelectionModel *model = overlayModel(screenshots);
    if (!model) {
        writeStderrLine(QStringLiteral("WINPICK: no model"));
        harnessExit(1);
    }
    const QList<QRectF> windows = model->pickableWindows().value(0);
    writeStderrLine(QStringLiteral("WINPICK: pickMode=%1 windows=%2 first=%3")
                        .arg(harnessBool(model->isWindowPickMode()))
                        .arg(windows.size())
                        .arg(windows.isEmpty() ? QStringLiteral("none") : harnessRect(windows.first())));
    if (windows.isEmpty())
        harnessExit(1);
    // Picks the first window as a click would; the overlay stays open.
    model->setActiveScreenIndex(0);
    model->setSelectionRect(windows.first());
    model->setWindowPickMode(false);
    writeStderrLine(QStringLiteral("WINPICK: picked rect=") + harnessRect(windows.first()));
    harnessExit(0);
}

QCoro::Task<void> areaPickSelfTest(HarnessContext context)
{
    auto start = harnessWait(500);
    co_await start;
    ScreenshotManager &screenshots = *context.screenshots;
    const QString prefix = QStringLiteral("AREAPICK: ");
    const QImage image = screenSizedDemoImage();
    screenshots.presentAreaSelection(image);
    auto area = harnessWaitForOverlay(screenshots, 1500);
    co_await area;
    std::optional<bool> areaPick;
    if (const SelectionModel *model = overlayModel(screenshots))
        areaPick = model->isWindowPickMode();
    writeStderrLine(QStringLiteral("area pickMode=") + flag(areaPick), prefix);
    cancelOverlay(screenshots);
    auto closed = harnessWait(800);
    co_await closed;

    screenshots.openCanvasOnMainScreen(image);
    auto canvas = harnessWaitForOverlay(screenshots, 2000);
    co_await canvas;
    std::optional<bool> canvasPick;
    std::optional<bool> canvasMode;
    if (const SelectionModel *model = overlayModel(screenshots)) {
        canvasPick = model->isWindowPickMode();
        canvasMode = model->isCanvasMode();
    }
    writeStderrLine(QStringLiteral("delayed pickMode=%1 canvasMode=%2").arg(flag(canvasPick), flag(canvasMode)), prefix);
    cancelOverlay(screenshots);
    auto end = harnessWait(300);
    co_await end;
    harnessExit(areaPick == true && canvasPick == false ? 0 : 1);
}

QCoro::Task<void> pickColorSelfTest(HarnessContext context)
{
    auto start = harnessWait(500);
    co_await start;
    ScreenshotManager &screenshots = *context.screenshots;
    const QString prefix = QStringLiteral("PICKCOLOR: ");
    const std::optional<QSize> size = mainScreenPixelSize();
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!size || !screen)
        harnessExit(1);
    const QImage image = makePickColorTestImage(size->width(), size->height());
    if (image.isNull())
        harnessExit(1);
    // A quarter of the height from the top and from the bottom: inside each half.
    const QRect frame = screen->geometry();
    const int middleX = frame.x() + frame.width() / 2;
    const QPoint upper(middleX, frame.y() + frame.height() / 4);
    const QPoint lower(middleX, frame.y() + frame.height() - frame.height() / 4);

    screenshots.presentAreaSelection(image);
    auto first = harnessWaitForOverlay(screenshots, 1500);
    co_await first;
    screenshots.selectionController().pickColor(true, upper);
    const QString hex = clipboardText();
    writeStderrLine(QStringLiteral("upper hex=%1 expect #3366CC").arg(hex), prefix);

    // The pick closed the first overlay.
    screenshots.presentAreaSelection(image);
    auto second = harnessWaitForOverlay(screenshots, 1200);
    co_await second;
    screenshots.selectionController().pickColor(false, lower);
    const QString rgb = clipboardText();
    writeStderrLine(QStringLiteral("lower rgb=%1 expect rgb(204, 102, 51)").arg(rgb), prefix);
    harnessExit(hex == QLatin1String("#3366CC") && rgb == QLatin1String("rgb(204, 102, 51)") ? 0 : 1);
}

QCoro::Task<void> styleMemorySelfTest(HarnessContext context)
{
    auto start = harnessWait(500);
    co_await start;
    ScreenshotManager &screenshots = *context.screenshots;
    const QImage image = makeDemoImage(800, 500);
    if (image.isNull())
        harnessExit(1);
    screenshots.presentAreaSelection(image);
    auto first = harnessWaitForOverlay(screenshots, 1200);
    co_await first;
    if (SelectionModel *model = overlayModel(screenshots)) {
        // Field by field, each an observed change, as the property bar makes them.
        AnnotationStyle style = model->style();
        style.colorIndex = 3;
        model->setStyle(style);
        style.thickness = 7.0;
        model->setStyle(style);
        style.fontSize = 28.0;
        model->setStyle(style);
        style.textBackground = true;
        model->setStyle(style);
        // Closing stores the changed style in the settings.
        SelectionModel::call(model->onCancel);
    }
    auto closed = harnessWait(800);
    co_await closed;

    screenshots.presentAreaSelection(image);
    auto second = harnessWaitForOverlay(screenshots, 1200);
    co_await second;
    std::optional<AnnotationStyle> restored;
    if (SelectionModel *model = overlayModel(screenshots)) {
        restored = model->style();
        SelectionModel::call(model->onCancel);
    }
    writeStderrLine(QStringLiteral("restored color=%1 thickness=%2 fontSize=%3 textBg=%4")
                        .arg(restored ? restored->colorIndex : -1)
                        .arg(harnessNumber(restored ? restored->thickness : -1.0),
                             harnessNumber(restored ? restored->fontSize : -1.0),
                             harnessBool(restored && restored->textBackground)),
                    QStringLiteral("STYLEMEM: "));
    const bool kept = restored && restored->colorIndex == 3 && restored->thickness == 7.0
                      && restored->fontSize == 28.0 && restored->textBackground;
    auto end = harnessWait(300);
    co_await end;
    harnessExit(kept ? 0 : 1);
}
