#include "devtools/HarnessSteps.h"

#include "capture/HistoryStore.h"
#include "capture/ScreenshotManager.h"
#include "devtools/HarnessContext.h"
#include "editor/SelectionModel.h"

#include <QApplication>
#include <QCoro/QCoroTimer>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <chrono>
#include <cmath>

QCoro::Task<void> harnessWait(int milliseconds)
{
    auto sleeping = QCoro::sleepFor(std::chrono::milliseconds(milliseconds));
    co_await sleeping;
}

QCoro::Task<void> harnessWaitUntil(int minimum, int extra, std::function<bool()> done)
{
    auto first = harnessWait(minimum);
    co_await first;
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < extra) {
        auto poll = harnessWait(100);
        co_await poll;
    }
}

QCoro::Task<void> harnessWaitForOverlay(const ScreenshotManager &screenshots, int minimum)
{
    const ScreenshotManager *manager = &screenshots;
    auto waiting = harnessWaitUntil(minimum, 10000, [manager] { return overlayModel(*manager) != nullptr; });
    co_await waiting;
}

std::optional<QSize> mainScreenPixelSize()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return std::nullopt;
    const QSize logical = screen->geometry().size();
    const double ratio = screen->devicePixelRatio();
    return QSize(int(std::lround(logical.width() * ratio)), int(std::lround(logical.height() * ratio)));
}

SelectionModel *overlayModel(const ScreenshotManager &screenshots)
{
    return screenshots.selectionController().model();
}

bool overlayWindowVisible()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && QString::fromLatin1(w->metaObject()->className()).contains(QLatin1String("KeyableOverlayWindow")))
            return true;
    }
    return false;
}

QString describeSelection(const ScreenshotManager &screenshots)
{
    const SelectionModel *model = overlayModel(screenshots);
    if (!model || !model->selectionRect())
        return QStringLiteral("none");
    const QRectF r = *model->selectionRect();
    return QStringLiteral("sel=%1x%2 canvasMode=%3")
        .arg(int(r.width()))
        .arg(int(r.height()))
        .arg(model->isCanvasMode() ? QStringLiteral("true") : QStringLiteral("false"));
}

QString describeHistoryEntry(const HistoryEntry &entry)
{
    return QStringLiteral("%1 %2 %3x%4 %5B")
        .arg(QFileInfo(entry.filePath).fileName(), rawValue(entry.kind))
        .arg(entry.pixelWidth)
        .arg(entry.pixelHeight)
        .arg(entry.fileSize);
}

std::optional<QUuid> newestHistoryID(const HarnessContext &context)
{
    const QList<HistoryEntry> &entries = context.history->entries();
    return entries.isEmpty() ? std::nullopt : std::optional<QUuid>(entries.first().id);
}

bool captureRecorded(const HarnessContext &context, std::optional<QUuid> before)
{
    return newestHistoryID(context) != before && context.screenshots->pendingSaves() == 0;
}

QCoro::Task<void> harnessWaitForCapture(HarnessContext context, std::optional<QUuid> before, int minimum)
{
    auto waiting = harnessWaitUntil(minimum, 10000, [&context, before] { return captureRecorded(context, before); });
    co_await waiting;
}
