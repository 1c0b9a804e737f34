// A 3840x2160 capture at scale 2: the "技术分享" frame (shadow, header,
// footer) and a tiled watermark. Prints the median time of each and how much
// the peak resident memory grew during one render.
// Run: QT_QPA_PLATFORM=offscreen decor_bench
#include "decor/TemplateRenderer.h"
#include "decor/WatermarkRenderer.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// VmHWM of this process in kB.
long peakKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}
long currentKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}
// Lets the next peak be measured from now on (Linux: "5" resets VmHWM).
void resetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

void measure(const char *name, const std::function<void()> &render)
{
    render(); // warm-up: fonts, caches
    resetPeak();
    const long before = currentKb();
    render();
    const long grew = peakKb() - before;
    std::vector<double> ms;
    for (int i = 0; i < 7; ++i) {
        QElapsedTimer t;
        t.start();
        render();
        ms.push_back(t.nsecsElapsed() / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    std::printf("%-28s median %7.1f ms  min %7.1f ms  max %7.1f ms  peak RSS +%ld MB\n", name, ms[ms.size() / 2],
                ms.front(), ms.back(), grew / 1024);
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QImage capture(3840, 2160, QImage::Format_ARGB32_Premultiplied);
    {
        QPainter p(&capture);
        QLinearGradient g(0, 0, 3840, 2160);
        g.setColorAt(0, QColor(40, 60, 90));
        g.setColorAt(1, QColor(200, 180, 120));
        p.fillRect(capture.rect(), g);
    }
    const TemplateModel templ = TemplateModel::classicPresets().first();
    WatermarkModel mark = WatermarkModel::presets().at(3);

    std::printf("capture 3840x2160, scale 2, output of the frame %dx%d (%.1f MB)\n",
                renderTemplateImage(capture, templ, 2)->width(), renderTemplateImage(capture, templ, 2)->height(),
                renderTemplateImage(capture, templ, 2)->sizeInBytes() / 1048576.0);
    measure("template (shadow+header+footer)", [&] { (void)renderTemplateImage(capture, templ, 2); });
    // Every capture has its own size in practice: nothing cached from the previous one.
    int shrink = 0;
    measure("template, a new size each time", [&] {
        (void)renderTemplateImage(capture.copy(0, 0, 3840 - ++shrink, 2160), templ, 2);
    });
    // Screen grabs arrive opaque (RGB32).
    const QImage grab = capture.convertToFormat(QImage::Format_RGB32);
    measure("template, opaque RGB32 grab", [&] { (void)renderTemplateImage(grab, templ, 2); });
    measure("watermark (tiled)", [&] { (void)renderWatermarkImage(capture, mark, 2); });
    measure("watermark (tiled), RGB32 grab", [&] { (void)renderWatermarkImage(grab, mark, 2); });
    mark.position = WatermarkPosition::bottomRight;
    measure("watermark (one corner)", [&] { (void)renderWatermarkImage(capture, mark, 2); });
    return 0;
}
