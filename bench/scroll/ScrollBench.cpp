// Stitcher speed on document-like frames: per-frame ingest at three frame
// sizes, the first stitch, ingest near the 40000-row cap, and compose time
// and peak memory at the cap. Prints figures; asserts nothing.
#include "BenchPage.h"
#include "scroll/ScrollStitcher.h"

#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QGuiApplication>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sys/resource.h>
#include <vector>

namespace {

QImage frameOf(const QImage &page, int offset, int height)
{
    QImage frame(page.width(), height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        std::memcpy(frame.scanLine(y), page.constScanLine((offset + y) % page.height()), size_t(page.width()) * 4);
    return frame;
}

struct Figures {
    double median, p95, max;
};

Figures figures(std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms[std::min(ms.size() - 1, ms.size() * 95 / 100)], ms.back()};
}

double timeIngest(ScrollStitcher &s, const QImage &frame)
{
    QElapsedTimer t;
    t.start();
    s.ingest(frame);
    return double(t.nsecsElapsed()) / 1e6;
}

long peakRssMb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("com.quorvel.*=false"));
    std::printf("scroll stitcher bench (one core, document-like frames, 40-90 rows per frame)\n");
    for (QSize size : {QSize(600, 560), QSize(1800, 1200), QSize(3024, 1964)}) {
        const QImage page = makeBenchPage(size.width(), 12000);
        auto s = ScrollStitcher::create(frameOf(page, 0, size.height()));
        std::vector<double> ms;
        double first = -1;
        int offset = 0;
        for (int i = 0; i < 150; ++i) {
            offset += 40 + (i * 37) % 51;
            const double t = timeIngest(*s, frameOf(page, offset, size.height()));
            if (first < 0 && s->hasStitched())
                first = t;
            ms.push_back(t);
        }
        std::vector<double> sig;
        for (int i = 0; i < 30; ++i) {
            const QImage frame = frameOf(page, 100 * i, size.height());
            QElapsedTimer t;
            t.start();
            const auto bytes = ScrollStitcher::rowSignature(frame);
            sig.push_back(double(t.nsecsElapsed()) / 1e6);
        }
        const Figures f = figures(ms);
        std::printf("%4dx%-4d signature alone: median %.2f ms\n", size.width(), size.height(), figures(sig).median);
        std::printf("%4dx%-4d ingest ms: median %.2f  p95 %.2f  max %.2f  first stitch %.2f  (%.0f frames/s)\n",
                    size.width(), size.height(), f.median, f.p95, f.max, first, 1000.0 / f.median);
    }

    // Near the cap: the preview is at its largest.
    const QSize size(1800, 1200);
    const QImage page = makeBenchPage(size.width(), 12000);
    auto s = ScrollStitcher::create(frameOf(page, 0, size.height()));
    std::vector<double> nearCap;
    int offset = 0;
    double maxAll = 0;
    while (!s->isFull()) {
        offset += 90;
        const bool near = s->totalHeight() > ScrollStitcher::heightCap - 3000;
        const double t = timeIngest(*s, frameOf(page, offset, size.height()));
        maxAll = std::max(maxAll, t);
        if (near)
            nearCap.push_back(t);
    }
    const Figures f = figures(nearCap);
    std::printf("1800x1200 near the cap (%zu frames): median %.2f  p95 %.2f  max %.2f ms; max over the whole run %.2f ms\n",
                nearCap.size(), f.median, f.p95, f.max, maxAll);
    QElapsedTimer t;
    t.start();
    const auto composed = s->compose();
    std::printf("compose %dx%d: %.1f ms; peak RSS %ld MB\n", composed ? composed->width() : 0,
                composed ? composed->height() : 0, double(t.nsecsElapsed()) / 1e6, peakRssMb());
    return 0;
}
