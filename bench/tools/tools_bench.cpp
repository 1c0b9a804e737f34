// Figures for the on-screen tools (printed, never asserted):
//  - a 3840×2160 pin fed 120 wheel steps: time from each event to its
//    finished paint (target 16 ms, one frame at 60 fps), and the smooth
//    repaint once the wheel rests;
//  - the ruler on a 5120×2880 frame: the grey copy, and hovers.
// Run on an X server: bash bench/tools/run.sh [build-dir]
#include "tools/PinContentView.h"
#include "tools/PinPanel.h"
#include "tools/PinWindowManager.h"
#include "tools/RulerModel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QRandomGenerator>
#include <QWheelEvent>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

QImage scene(int w, int h)
{
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&img);
    QLinearGradient g(0, 0, w, h);
    g.setColorAt(0, QColor(30, 32, 50));
    g.setColorAt(1, QColor(80, 70, 120));
    p.fillRect(img.rect(), g);
    QRandomGenerator rng(7);
    for (int i = 0; i < 400; ++i)
        p.fillRect(QRect(rng.bounded(w), rng.bounded(h), 20 + rng.bounded(400), 10 + rng.bounded(200)),
                   QColor::fromHsv(rng.bounded(360), 120 + rng.bounded(120), 120 + rng.bounded(120)));
    return img;
}

void report(const char *what, std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    double sum = 0;
    for (double v : ms)
        sum += v;
    std::printf("%-44s n=%zu mean=%.2f ms median=%.2f ms p95=%.2f ms max=%.2f ms\n", what, ms.size(), sum / ms.size(),
                ms[ms.size() / 2], ms[std::min(ms.size() - 1, size_t(ms.size() * 0.95))], ms.back());
}

void flushX()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    std::printf("platform %s\n", qPrintable(QGuiApplication::platformName()));

    // --- Pin zoom ------------------------------------------------------------
    PinWindowManager::shared().pin(scene(3840, 2160));
    PinPanel *pin = PinWindowManager::shared().panels().first();
    QElapsedTimer wait;
    wait.start();
    while (!(pin->windowHandle() && pin->windowHandle()->isExposed()) && wait.elapsed() < 5000)
        flushX();
    std::vector<double> steps, resizes;
    QElapsedTimer t;
    for (int k = 0; k < 120; ++k) {
        // Out to about 0.3, back in to about 0.9, then small steps both ways.
        const int dy = k < 40 ? -6 : k < 80 ? 6 : (k % 2 == 0 ? 6 : -6);
        const QPointF local = QRectF(pin->rect()).center();
        QWheelEvent event(local, pin->mapToGlobal(local), QPoint(0, dy), QPoint(0, dy * 10), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        t.start();
        QCoreApplication::sendEvent(pin, &event);
        resizes.push_back(double(t.nsecsElapsed()) / 1e6);
        pin->repaint(); // paints and flushes to the window now
        steps.push_back(double(t.nsecsElapsed()) / 1e6);
        flushX();
    }
    report("pin 3840x2160, wheel step -> painted", steps);
    report("  of which the event and the new frame", resizes);
    report("  of which zoom <= 0.5 (window <= 1920x1080)", {steps.begin() + 12, steps.begin() + 40});
    std::printf("pin frame after 120 steps: %dx%d (zoom %.3f)\n", pin->width(), pin->height(), pin->zoom());
    std::vector<double> smooth;
    for (int i = 0; i < 10; ++i) {
        pin->contentView()->setFastScaling(true);
        pin->contentView()->setFastScaling(false);
        t.start();
        pin->repaint();
        smooth.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    report("pin smooth repaint once the wheel rests", smooth);
    {
        // The paint alone, into memory, at the size that shows on the display.
        std::vector<double> paintOnly;
        QImage target(pin->size().boundedTo(QGuiApplication::primaryScreen()->geometry().size()),
                      QImage::Format_ARGB32_Premultiplied);
        pin->contentView()->setFastScaling(true);
        for (int i = 0; i < 10; ++i) {
            t.start();
            pin->contentView()->render(&target, QPoint(), QRegion(target.rect()));
            paintOnly.push_back(double(t.nsecsElapsed()) / 1e6);
        }
        report("  pin paint alone (fast scaling, visible part)", paintOnly);
        pin->contentView()->setFastScaling(false);
    }
    pin->closePin();

    // --- Ruler -----------------------------------------------------------------
    const QImage frame = scene(5120, 2880);
    std::vector<double> copies;
    std::unique_ptr<RulerModel> model;
    for (int i = 0; i < 5; ++i) {
        t.start();
        model = RulerModel::make(frame, 2, QSizeF(2560, 1440));
        copies.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    report("ruler grey copy 5120x2880", copies);
    std::vector<double> hovers;
    QRandomGenerator rng(11);
    for (int i = 0; i < 2000; ++i) {
        const QPointF p(rng.bounded(2560.0), rng.bounded(1440.0));
        t.start();
        model->hover(p);
        hovers.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    report("ruler hover 5120x2880 (random points)", hovers);
    // The worst case: one uniform frame, every hover scans a whole row and column.
    QImage flat(5120, 2880, QImage::Format_RGB32);
    flat.fill(QColor(40, 40, 40));
    auto flatModel = RulerModel::make(flat, 2, QSizeF(2560, 1440));
    std::vector<double> worst;
    for (int i = 0; i < 2000; ++i) {
        t.start();
        flatModel->hover(QPointF(rng.bounded(2560.0), rng.bounded(1440.0)));
        worst.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    report("ruler hover 5120x2880 (uniform, full scans)", worst);
    return 0;
}
