#include "devtools/ColorPickSelfTest.h"

#include "capture/ScreenshotManager.h"
#include "devtools/DemoImage.h"

#include <QCoro/QCoroTask>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>

namespace {
QCoro::Task<void> run(QPointer<ScreenshotManager> screenshots, QImage image)
{
    if (!screenshots)
        co_return;
    auto picking = screenshots->presentColorPick(std::move(image));
    co_await picking;
}
} // namespace

void colorPickSelfTest(ScreenshotManager &screenshots)
{
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const double scale = screen->devicePixelRatio();
    const QImage image = makeDemoImage(int(screen->geometry().width() * scale), int(screen->geometry().height() * scale));
    if (image.isNull())
        return;
    run(QPointer<ScreenshotManager>(&screenshots), image);
}
