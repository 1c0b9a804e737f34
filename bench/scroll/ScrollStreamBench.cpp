// An automatic scroll of a 1800 x 1200 region on the X server: a document
// in a window of this process, scrolled by XTest wheel clicks, streamed at
// 15 frames/s into the stitch worker. Prints the frames stitched and the
// frames the stream had to skip because the worker was behind (target 0).
// Run through bench/scroll/run.sh (an Xvfb of 2560 x 1600).
#include "BenchPage.h"
#include "capture/X11CaptureEngine.h"
#include "scroll/AutoScrollDriver.h"
#include "scroll/ScrollStitchWorker.h"

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QLabel>
#include <QMutex>
#include <QPixmap>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

struct Stats {
    QMutex lock;
    std::vector<double> ingestMs;
    int lastHeight = 0;
};

QCoro::Task<void> run(QScrollArea *area, QRect region)
{
    auto settle = QCoro::sleepFor(std::chrono::milliseconds(1000));
    co_await settle;
    auto worker = ScrollStitchWorker::create(false);
    auto stats = std::make_shared<Stats>();
    worker->onUpdate = [stats](const ScrollStitchWorker::Snapshot &s) {
        QMutexLocker l(&stats->lock);
        stats->lastHeight = s.totalHeight;
    };
    ScrollStitchWorker *w = worker.get();
    X11CaptureEngine engine;
    auto opening = engine.makeRegionStream(QRectF(region), std::nullopt, w, [w, stats](const QImage &frame) {
        QElapsedTimer t;
        t.start();
        w->ingest(frame);
        QMutexLocker l(&stats->lock);
        stats->ingestMs.push_back(double(t.nsecsElapsed()) / 1e6);
    });
    RegionStreamResult stream = co_await opening;
    if (!stream) {
        std::printf("stream failed: %s\n", qPrintable(stream.error()));
        qApp->exit(1);
        co_return;
    }
    bool bottom = false;
    AutoScrollDriver driver(region, AutoScrollDriver::systemEnvironment());
    driver.onBottom = [&bottom] { bottom = true; };
    driver.onTakeover = [&bottom] { bottom = true; };
    QElapsedTimer clock;
    clock.start();
    driver.start();
    int last = 0;
    while (!bottom && clock.elapsed() < 120000) {
        auto tick = QCoro::sleepFor(std::chrono::milliseconds(100));
        co_await tick;
        QMutexLocker l(&stats->lock);
        if (stats->lastHeight > last) {
            last = stats->lastHeight;
            driver.noteGrowth();
        }
    }
    (*stream)->stop();
    const int skipped = (*stream)->skippedFrames();
    worker.reset();
    std::vector<double> ms = stats->ingestMs;
    std::sort(ms.begin(), ms.end());
    std::printf("auto-scroll of %dx%d: %.1f s, %zu frames ingested, %d px stitched, document at %d of %d px\n",
                region.width(), region.height(), clock.elapsed() / 1000.0, ms.size(), stats->lastHeight,
                area->verticalScrollBar()->value(), area->verticalScrollBar()->maximum());
    if (!ms.empty())
        std::printf("ingest ms: median %.2f  p95 %.2f  max %.2f\n", ms[ms.size() / 2],
                    ms[std::min(ms.size() - 1, ms.size() * 95 / 100)], ms.back());
    std::printf("frames skipped by the stream: %d\n", skipped);
    qApp->exit(0);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("com.quorvel.*=false"));
    QScrollArea area;
    area.setWindowFlags(Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
    area.setFrameShape(QFrame::NoFrame);
    area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *page = new QLabel;
    page->setPixmap(QPixmap::fromImage(makeBenchPage(1840, 7200)));
    page->resize(1840, 7200);
    area.setWidget(page);
    area.verticalScrollBar()->setSingleStep(40);
    area.setGeometry(40, 40, 1840, 1240);
    area.show();
    run(&area, QRect(60, 60, 1800, 1200));
    return app.exec();
}
