#include "devtools/ClickThroughSelfTest.h"

#include "core/StderrLine.h"
#include "devtools/DemoImage.h"
#include "tools/PinPanel.h"
#include "tools/PinWindowManager.h"

#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>

namespace {

const QString prefix = QStringLiteral("CT: ");

PinPanel *firstPin()
{
    const auto &panels = PinWindowManager::shared().panels();
    return panels.isEmpty() ? nullptr : panels.first();
}

void report(const QString &step)
{
    writeStderrLine(step + QLatin1Char(' ') + PinWindowManager::shared().debugStatus(), prefix);
}

QCoro::Task<void> run()
{
    auto settle = QCoro::sleepFor(std::chrono::milliseconds(500));
    co_await settle;
    const QImage image = makeDemoImage(400, 300);
    if (image.isNull()) {
        writeStderrLine(QStringLiteral("no image"), prefix);
        harnessExit(1);
    }
    PinWindowManager::shared().pin(image);
    auto shown = QCoro::sleepFor(std::chrono::milliseconds(300));
    co_await shown;
    report(QStringLiteral("initial"));
    if (PinPanel *pin = firstPin())
        pin->toggleClickThrough();
    report(QStringLiteral("enabled"));
    if (PinPanel *pin = firstPin())
        pin->setTemporarilySolid(true);
    report(QStringLiteral("solid"));
    if (PinPanel *pin = firstPin())
        pin->setTemporarilySolid(false);
    report(QStringLiteral("unsolid"));
    if (PinPanel *pin = firstPin())
        pin->toggleClickThrough();
    report(QStringLiteral("disabled"));
    harnessExit(0);
}

} // namespace

void clickThroughSelfTest()
{
    run();
}
