// Dragging one annotation among 40 (two of them mosaics) on a 3840x2160
// display at scale 2: how long one canvas frame takes, and how long the output
// render of the same selection takes. Run: QT_QPA_PLATFORM=offscreen annotation_bench
#include "editor/AnnotationCanvas.h"
#include "editor/AnnotationRenderer.h"
#include "editor/SelectionModel.h"
#include "editor/SelectionOverlayView.h"

#include <QElapsedTimer>
#include <QApplication>
#include <QPainter>
#include <QRandomGenerator>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

QImage desktopImage(int w, int h)
{
    // Something with detail, so the mosaics have real work to do.
    QImage img(w, h, QImage::Format_RGB32);
    QPainter p(&img);
    QLinearGradient g(0, 0, w, h);
    g.setColorAt(0, QColor(40, 60, 90));
    g.setColorAt(1, QColor(200, 180, 120));
    p.fillRect(img.rect(), g);
    QRandomGenerator rng(3);
    for (int i = 0; i < 400; ++i)
        p.fillRect(rng.bounded(w), rng.bounded(h), 20 + rng.bounded(200), 10 + rng.bounded(60),
                   QColor::fromRgb(rng.generate() | 0xFF000000u));
    return img;
}

QList<Annotation> busySelection(MosaicMode mosaicMode)
{
    QList<Annotation> list;
    const AnnotationTool tools[] = {AnnotationTool::arrow,  AnnotationTool::line, AnnotationTool::rect,
                                    AnnotationTool::ellipse, AnnotationTool::pen,  AnnotationTool::highlighter,
                                    AnnotationTool::text,    AnnotationTool::badge};
    QRandomGenerator rng(5);
    for (int i = 0; i < 38; ++i) {
        Annotation a;
        a.tool = tools[i % 8];
        a.start = QPointF(100 + rng.bounded(1600), 100 + rng.bounded(800));
        a.end = a.start + QPointF(60 + rng.bounded(300), 40 + rng.bounded(200));
        a.style.colorIndex = i % 5;
        a.style.thickness = 2 + i % 6;
        if (a.tool == AnnotationTool::pen || a.tool == AnnotationTool::highlighter)
            for (int k = 0; k < 120; ++k)
                a.points << a.start + QPointF(k * 3, 30 * std::sin(k / 8.0));
        if (a.tool == AnnotationTool::text) {
            a.end = a.start;
            a.text = QStringLiteral("标注文字 annotation %1").arg(i);
            a.style.textBackground = i % 2;
        }
        if (a.tool == AnnotationTool::badge) {
            a.end = a.start;
            a.text = QString::number(i);
            a.label = QStringLiteral("步骤说明");
        }
        list << a;
    }
    for (int i = 0; i < 2; ++i) {
        Annotation m;
        m.tool = AnnotationTool::mosaic;
        m.start = QPointF(300 + 700 * i, 300);
        m.end = m.start + QPointF(500, 350); // 1000 x 700 pixels each at scale 2
        m.style.mosaicMode = mosaicMode;
        list << m;
    }
    return list;
}

// Thread CPU time: the machine running this may be busy with other work,
// which wall-clock figures would count too.
double cpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

struct Figures {
    double median, worst, wallMedian;
};

Figures canvasFrames(const QImage &base, QList<Annotation> list, int dragged, int frames)
{
    QImage target(3840, 2160, QImage::Format_ARGB32_Premultiplied);
    target.setDevicePixelRatio(2);
    MosaicPreviewCache cache;
    AnnotationLayerCache layers;
    CanvasInputs in;
    in.layers = &layers;
    in.baseImage = &base;
    in.screenScale = 2;
    in.cache = &cache;
    const QRectF selection(40, 40, 1840, 1000);
    {
        QPainter warm(&target); // first pass fills the mosaic cache, as the first frame on screen does
        drawCanvasAnnotations(warm, selection, list, std::nullopt, in);
    }
    std::vector<double> ms, wall;
    const Annotation origin = list[dragged];
    QImage frozen = base;
    frozen.setDevicePixelRatio(2); // one image pixel per device pixel: a plain blit
    for (int f = 0; f < frames; ++f) {
        const QPointF t(f * 3.0, f * 1.0);
        list[dragged].start = origin.start + t;
        list[dragged].end = origin.end + t;
        for (QPointF &p : list[dragged].points)
            p += QPointF(3, 1);
        QElapsedTimer timer;
        timer.start();
        const double c0 = cpuMs();
        QPainter p(&target);
        p.drawImage(QPointF(0, 0), frozen); // the frozen image under the canvas
        drawCanvasAnnotations(p, selection, list, std::nullopt, in);
        p.end();
        ms.push_back(cpuMs() - c0);
        wall.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    std::sort(wall.begin(), wall.end());
    return {ms[ms.size() / 2], ms.back(), wall[wall.size() / 2]};
}

// The whole overlay view (frozen image, veil, annotations, chrome) rendered
// into a 4K image while one annotation moves: what a frame costs on screen.
Figures viewFrames(const QImage &base, const QList<Annotation> &list, int dragged, int frames)
{
    SelectionModel model;
    SelectionOverlayView view(&model, 0, SelectionOverlayView::paintableImage(base), 2.0);
    view.resize(1920, 1080);
    model.setActiveScreenIndex(0);
    model.setSelectionRect(QRectF(40, 40, 1840, 1000));
    model.setAnnotations(list);
    QImage target(3840, 2160, QImage::Format_ARGB32_Premultiplied);
    target.setDevicePixelRatio(2);
    view.render(&target); // warm the caches as the first frame on screen does
    std::vector<double> ms, wall;
    const Annotation origin = list[dragged];
    for (int f = 0; f < frames; ++f) {
        Annotation a = origin;
        a.start += QPointF(f * 3.0, f * 1.0);
        a.end += QPointF(f * 3.0, f * 1.0);
        for (QPointF &p : a.points)
            p += QPointF(f * 3.0, f * 1.0);
        model.replaceAnnotation(dragged, a);
        QElapsedTimer timer;
        timer.start();
        const double c0 = cpuMs();
        view.render(&target);
        ms.push_back(cpuMs() - c0);
        wall.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    std::sort(wall.begin(), wall.end());
    return {ms[ms.size() / 2], ms.back(), wall[wall.size() / 2]};
}

double outputRender(const QImage &base, const QList<Annotation> &list)
{
    const QRectF selection(40, 40, 1840, 1000);
    const QImage crop = base.copy(QRect(80, 80, 3680, 2000));
    std::vector<double> ms;
    for (int i = 0; i < 5; ++i) {
        const double c0 = cpuMs();
        const QImage out = renderAnnotations(crop, list, selection, 2);
        ms.push_back(cpuMs() - c0);
        if (out.isNull())
            std::printf("render failed\n");
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QImage base = desktopImage(3840, 2160);
    std::printf("40 annotations (2 mosaics of 1000x700 px) on 3840x2160 at scale 2, 60 frames each\n");
    for (MosaicMode mode : {MosaicMode::pixelate, MosaicMode::blur}) {
        const char *name = mode == MosaicMode::blur ? "blur" : "pixelate";
        const QList<Annotation> list = busySelection(mode);
        const Figures rect = canvasFrames(base, list, 2, 60);   // a rectangle
        const Figures pen = canvasFrames(base, list, 4, 60);    // a 120-point pen stroke
        const Figures mosaic = canvasFrames(base, list, 38, 60); // a mosaic: recomputed every frame
        auto line = [name](const char *what, const Figures &f) {
            std::printf("[%s] %-48s CPU median %6.2f ms, worst %6.2f ms; wall median %6.2f ms\n", name, what, f.median,
                        f.worst, f.wallMedian);
        };
        line("frozen image + canvas, dragging a rectangle:", rect);
        line("frozen image + canvas, dragging a pen stroke:", pen);
        line("frozen image + canvas, dragging a mosaic:", mosaic);
        line("whole overlay view, dragging a rectangle:", viewFrames(base, list, 2, 30));
        line("whole overlay view, dragging a mosaic:", viewFrames(base, list, 38, 30));
        std::printf("[%s] output render of the selection (3680x2000 px): CPU median %.2f ms\n", name, outputRender(base, list));
    }
    return 0;
}
