#include "devtools/RulerSelfTest.h"

#include "core/StderrLine.h"
#include "devtools/DemoImage.h"
#include "tools/RulerController.h"
#include "tools/RulerModel.h"
#include "tools/RulerOverlayView.h"

#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include <cmath>

namespace {

const QString prefix = QStringLiteral("RULER: ");

QCoro::Task<void> run(QString value)
{
    auto settle = QCoro::sleepFor(std::chrono::milliseconds(500));
    co_await settle;
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen) {
        writeStderrLine(QStringLiteral("no screen"), prefix);
        harnessExit(1);
    }
    const double scale = screen->devicePixelRatio();
    const QImage image = makeRulerTestImage(int(screen->geometry().width() * scale),
                                            int(screen->geometry().height() * scale));
    if (image.isNull()) {
        writeStderrLine(QStringLiteral("no image"), prefix);
        harnessExit(1);
    }
    RulerController &ruler = RulerController::shared();
    ruler.present(image, screen);
    auto shown = QCoro::sleepFor(std::chrono::milliseconds(300));
    co_await shown;
    RulerModel *model = ruler.model();
    if (!model) {
        writeStderrLine(QStringLiteral("no model"), prefix);
        harnessExit(1);
    }
    const QPointF inside(800 / scale, 520 / scale);
    model->hover(inside);
    writeStderrLine(QStringLiteral("snapped=") + model->snappedReading().value_or(QStringLiteral("nil")), prefix);
    model->setDragStart(QPointF(100 / scale, 100 / scale));
    model->setDragEnd(QPointF(400 / scale, 500 / scale));
    writeStderrLine(QStringLiteral("drag=") + model->dragReading().value_or(QStringLiteral("nil")), prefix);
    if (value != QLatin1String("1")) {
        model->setDragStart(std::nullopt);
        model->setDragEnd(std::nullopt);
        model->hover(inside);
        // Rendered at scale 1: one image pixel per point.
        RulerOverlayView view(model);
        view.resize(model->sizePt().toSize());
        QImage snapshot(view.size(), QImage::Format_ARGB32_Premultiplied);
        snapshot.fill(Qt::transparent);
        view.render(&snapshot);
        if (!snapshot.isNull()) {
            writePNG(snapshot, value, QStringLiteral("ruler-overlay"));
            writeStderrLine(QStringLiteral("snapshot saved %1x%2").arg(snapshot.width()).arg(snapshot.height()), prefix);
        }
    }
    ruler.dismiss();
    harnessExit(0);
}

} // namespace

QImage makeRulerTestImage(int width, int height)
{
    if (width <= 0 || height <= 0)
        return {};
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return {};
    image.fill(QColor::fromRgbF(0.08f, 0.09f, 0.12f));
    QPainter p(&image);
    p.fillRect(QRect(600, 400, 400, 240), QColor::fromRgbF(0.36f, 0.55f, 1.0f));
    return image;
}

void rulerSelfTest(const QString &value)
{
    run(value);
}
