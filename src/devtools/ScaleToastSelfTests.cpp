#include "devtools/ScaleToastSelfTests.h"

#include "capture/ScreenshotManager.h"
#include "capture/X11CaptureEngine.h"
#include "core/HarnessText.h"
#include "core/StderrLine.h"
#include "core/ToastPresenter.h"
#include "devtools/HarnessSteps.h"
#include "platform/X11ScreenGrabber.h"

#include <QGuiApplication>
#include <QScreen>

namespace {
const QString scalePrefix = QStringLiteral("SCALE: ");

void scaleLine(const QString &text)
{
    writeStderrLine(text, scalePrefix);
}

QScreen *screenNamed(const QString &name)
{
    for (QScreen *s : QGuiApplication::screens()) {
        if (s->name() == name)
            return s;
    }
    return nullptr;
}
} // namespace

QCoro::Task<void> scaleSelfTest(HarnessContext context)
{
    Q_UNUSED(context);
    for (const QScreen *s : QGuiApplication::screens()) {
        const QSize size = s->geometry().size();
        scaleLine(QStringLiteral("QScreen %1: frame=%2x%3pt backing=%4")
                      .arg(s->name())
                      .arg(size.width())
                      .arg(size.height())
                      .arg(harnessNumber(s->devicePixelRatio())));
    }

    platform::X11ScreenGrabber &grabber = platform::X11ScreenGrabber::shared();
    if (!grabber.isConnected()) {
        scaleLine(QStringLiteral("FAIL: 无法连接 X11 显示服务器"));
        harnessExit(0);
    }
    for (const platform::X11Display &d : grabber.displays()) {
        // The display's screen gives the logical size the capture is cut for.
        const QScreen *s = screenNamed(d.name);
        const QSize logical = s ? s->geometry().size() : QSize();
        const double ratio = s ? s->devicePixelRatio() : 1.0;
        scaleLine(QStringLiteral("RandRMonitor %1: %2x%3 contentRect=%4x%5 pointPixelScale=%6")
                      .arg(d.id)
                      .arg(d.geometry.width())
                      .arg(d.geometry.height())
                      .arg(logical.width())
                      .arg(logical.height())
                      .arg(harnessNumber(ratio)));
    }

    QScreen *main = QGuiApplication::primaryScreen();
    if (!main) {
        // Nothing to relate the capture to (and nothing to divide by).
        scaleLine(QStringLiteral("FAIL: no screen"));
        harnessExit(0);
    }
    const QSize mainSize = main->geometry().size();
    X11CaptureEngine engine;
    auto capturing = engine.captureFullScreen(ScreenshotManager::screenDisplayID(main));
    const auto result = co_await capturing;
    if (!result) {
        scaleLine(QStringLiteral("FAIL: ") + result.error().userMessage());
        harnessExit(0);
    }
    const QImage &image = result->image;
    scaleLine(QStringLiteral("fullscreen capture: %1x%2px vs screen %3x%4pt → 实际倍率 %5")
                  .arg(image.width())
                  .arg(image.height())
                  .arg(mainSize.width())
                  .arg(mainSize.height())
                  .arg(harnessNumber(double(image.width()) / double(mainSize.width()))));
    harnessExit(0);
}

QCoro::Task<void> toastSelfTest(HarnessContext context)
{
    Q_UNUSED(context);
    auto start = harnessWait(300);
    co_await start;
    for (int n = 0; n < 30; ++n) {
        const std::optional<QColor> swatch =
            n % 3 == 0 ? std::optional<QColor>(QColor::fromRgbF(0.4f, 0.55f, 1.0f, 1.0f)) : std::nullopt;
        ToastPresenter::shared().show(QStringLiteral("压力回合 %1 · 已保存到 Downloads").arg(n),
                                      n % 2 == 0 ? QStringLiteral("checkmark.circle")
                                                 : QStringLiteral("square.and.arrow.down"),
                                      swatch);
        auto pause = harnessWait(50);
        co_await pause;
    }
    auto settle = harnessWait(500);
    co_await settle;
    writeStderrLine(QStringLiteral("TOAST: 30 rounds survived"));
    harnessExit(0);
}
