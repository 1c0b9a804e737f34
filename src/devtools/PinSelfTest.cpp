#include "devtools/PinSelfTest.h"

#include "capture/ScreenshotManager.h"
#include "core/StderrLine.h"
#include "devtools/DemoImage.h"
#include "tools/PinWindowManager.h"

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>
#include <QPointer>
#include <QWheelEvent>
#include <QWidget>

#include <algorithm>

namespace {

using namespace std::chrono_literals;

QString number(double v)
{
    QString s = QString::number(v, 'g', QLocale::FloatingPointShortest);
    if (!s.contains(QLatin1Char('.')) && !s.contains(QLatin1Char('e')) && !s.contains(QLatin1Char('n')))
        s += QStringLiteral(".0");
    return s;
}

// Our floating tool windows: window-manager managed tool windows (pins and
// other panels), not the override-redirect toasts and overlays.
QList<QWidget *> floatingToolWindows(bool visibleOnly)
{
    QList<QWidget *> found;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->windowType() != Qt::Tool || w->windowFlags().testFlag(Qt::X11BypassWindowManagerHint))
            continue;
        if (visibleOnly && !w->isVisible())
            continue;
        found << w;
    }
    // The widget list has no order of its own: oldest first, as they were created.
    std::stable_sort(found.begin(), found.end(), [](QWidget *a, QWidget *b) { return a->winId() < b->winId(); });
    return found;
}

QCoro::Task<void> runPin()
{
    auto settle = QCoro::sleepFor(500ms);
    co_await settle;
    const QImage image = makeDemoImage(800, 500);
    if (!image.isNull()) {
        PinWindowManager::shared().pin(image);
        writeStderrLine(QStringLiteral("PIN TEST: pinned"));
    }
    auto alive = QCoro::sleepFor(2000ms);
    co_await alive;
    for (QWidget *w : floatingToolWindows(false))
        writeStderrLine(QStringLiteral("PIN TEST: panel frame=") + rectangleText(QRectF(w->frameGeometry())));
    writeStderrLine(QStringLiteral("PIN TEST: alive after 2s"));
    harnessExit(0);
}

QCoro::Task<void> runPinViaOverlay(QPointer<ScreenshotManager> screenshots, std::function<void()> startCaptureTask)
{
    auto settle = QCoro::sleepFor(500ms);
    co_await settle;
    if (startCaptureTask)
        startCaptureTask();
    auto frozen = QCoro::sleepFor(4000ms);
    co_await frozen;
    writeStderrLine(QStringLiteral("PIN TEST 2: triggering pin via overlay"));
    if (screenshots)
        screenshots->selectionController().debugPin(QRectF(200, 200, 400, 300));
    auto alive = QCoro::sleepFor(2000ms);
    co_await alive;
    writeStderrLine(QStringLiteral("PIN TEST 2: alive after 2s"));
    harnessExit(0);
}

QCoro::Task<void> runPinZoom()
{
    auto settle = QCoro::sleepFor(500ms);
    co_await settle;
    const QImage image = makeDemoImage(800, 500);
    if (!image.isNull())
        PinWindowManager::shared().pin(image);
    auto shown = QCoro::sleepFor(500ms);
    co_await shown;
    const QList<QWidget *> windows = floatingToolWindows(true);
    if (windows.isEmpty()) {
        writeStderrLine(QStringLiteral("PIN TEST 3: no panel"));
        harnessExit(1);
    }
    QPointer<QWidget> panel = windows.first();
    for (int k = 0; k < 120; ++k) {
        if (panel) {
            // Pixel deltas, as a touchpad or a precise wheel gives them;
            // handed to the panel directly, not through the X server.
            const int dy = k % 2 == 0 ? 12 : -9;
            const QPointF local = QRectF(panel->rect()).center();
            QWheelEvent event(local, panel->mapToGlobal(local), QPoint(0, dy), QPoint(0, dy), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(panel, &event);
        }
        auto tick = QCoro::sleepFor(16ms);
        co_await tick;
    }
    auto rest = QCoro::sleepFor(1000ms);
    co_await rest;
    if (!panel) {
        writeStderrLine(QStringLiteral("PIN TEST 3: no panel"));
        harnessExit(1);
    }
    writeStderrLine(QStringLiteral("PIN TEST 3: survived 120 zoom ticks, frame=") +
                    rectangleText(QRectF(panel->frameGeometry())));
    harnessExit(0);
}

} // namespace

QString rectangleText(const QRectF &rect)
{
    return QStringLiteral("(%1, %2, %3, %4)")
        .arg(number(rect.x()), number(rect.y()), number(rect.width()), number(rect.height()));
}

void pinSelfTest()
{
    runPin();
}

void pinViaOverlaySelfTest(ScreenshotManager &screenshots, std::function<void()> startCaptureTask)
{
    runPinViaOverlay(QPointer<ScreenshotManager>(&screenshots), std::move(startCaptureTask));
}

void pinZoomSelfTest()
{
    runPinZoom();
}
