#include "devtools/ScrollSelfTests.h"

#include "capture/ScreenshotManager.h"
#include "capture/X11CaptureEngine.h"
#include "core/StderrLine.h"
#include "scroll/ScrollCaptureSession.h"
#include "scroll/ScrollStitcher.h"
#include "ui/Appearance.h"

#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>
#include <QGuiApplication>
#include <QPaintEvent>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWidget>

#include <chrono>

#include <QColor>
#include <QFile>
#include <QPainter>
#include <QStringList>
#include <QtGlobal>

namespace {

const QString stitchTag = QStringLiteral("STITCH TEST: ");

QColor grey(int value) { return QColor(value, value, value); }

[[noreturn]] void stitchFail(const QString &message)
{
    writeStderrLine(message, stitchTag);
    harnessExit(1);
}

// Written as-is: a failed encoding or write does not change the verdict.
void writePngFile(const QImage &image, const QString &path)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        image.save(&file, "PNG");
}

} // namespace

QImage makeStitchTestFrame(int offset, int index)
{
    QImage frame(900, 1200, QImage::Format_ARGB32_Premultiplied);
    if (frame.isNull())
        return frame;
    QPainter p(&frame);
    p.fillRect(frame.rect(), grey(30));
    constexpr int contentEnd = 1040;
    for (int k = offset / 44; 44 * k - offset < contentEnd; ++k) {
        const int top = 44 * k - offset;
        if (top + 28 <= 0)
            continue;
        const int from = std::max(0, top);
        const int to = std::min(contentEnd, top + 28);
        const int visible = to - from;
        p.fillRect(60, from, 400 + 80 * (k % 5), visible, QColor::fromRgbF(0.35f, 0.78f, 0.5f));
        p.fillRect(80 + 30 * (k % 7), from, 120, visible < 10 ? 1 : visible - 8, QColor::fromRgbF(0.1f, 0.1f, 0.1f));
    }
    // The separator of a sticky bottom bar flickers a little under a live
    // stream while the bar itself stays put.
    p.fillRect(0, 1039, 900, 1, grey(30 + 2 * ((index % 3) - 1)));
    p.fillRect(0, 1040, 900, 1, grey(55 + 2 * (((index + 1) % 3) - 1)));
    p.fillRect(0, 1041, 900, 159, grey(38));
    p.fillRect(40, 1080, 820, 60, grey(60));
    return frame;
}

QList<int> stitchSeamRows(const QImage &image)
{
    QList<int> rows;
    if (image.isNull() || image.width() < 40)
        return rows;
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y <= rgb.height() - 169; ++y) {
        const auto *px = reinterpret_cast<const QRgb *>(rgb.constScanLine(y));
        int sum = 0;
        for (int x = 8; x < 40; ++x)
            sum += qRed(px[x]);
        if (sum >= 1248)
            rows << y;
    }
    return rows;
}

QString stitchVerdict(const QList<int> &seams, QSize composed, const QString &path)
{
    if (seams.isEmpty())
        return QStringLiteral("PASS composed %1x%2, no seam lines -> %3").arg(composed.width()).arg(composed.height()).arg(path);
    QStringList first;
    for (qsizetype i = 0; i < std::min<qsizetype>(12, seams.size()); ++i)
        first << QString::number(seams[i]);
    return QStringLiteral("FAIL seam lines at rows [%1] (total %2) -> %3")
        .arg(first.join(QStringLiteral(", ")))
        .arg(seams.size())
        .arg(path);
}

void runStitchSelfTestIfRequested()
{
    if (!qEnvironmentVariableIsSet("QUORVEL_STITCH_TEST"))
        return;
    const QString path = qEnvironmentVariable("QUORVEL_STITCH_TEST");
    std::unique_ptr<ScrollStitcher> stitcher;
    for (int i = 0; i < 42; ++i) {
        const QImage frame = makeStitchTestFrame(i == 0 ? 0 : 19 * (i - 1), i);
        if (frame.isNull())
            stitchFail(QStringLiteral("frame render failed"));
        if (!stitcher)
            stitcher = ScrollStitcher::create(frame);
        else
            stitcher->ingest(frame);
    }
    const std::optional<QImage> composed = stitcher ? stitcher->compose() : std::nullopt;
    if (!composed)
        stitchFail(QStringLiteral("compose failed"));
    writePngFile(*composed, path);
    const QList<int> seams = stitchSeamRows(*composed);
    writeStderrLine(stitchVerdict(seams, composed->size(), path), stitchTag);
    harnessExit(seams.isEmpty() ? 0 : 1);
}

namespace {

const QString scrollTag = QStringLiteral("SCROLL TEST: ");
constexpr int stripeRowHeight = 36;
constexpr int documentHeight = 3400;

// The test's document: rows 36 points high, each a pale colour whose hue
// advances by 0.37 per row, labelled with its number.
class StripeDocView : public QWidget {
public:
    explicit StripeDocView(QWidget *parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPainter p(this);
        const QRect dirty = event->rect();
        const int first = std::max(0, dirty.top() / stripeRowHeight);
        const int last = std::min(dirty.bottom() / stripeRowHeight + 1, height() / stripeRowHeight);
        QFont font(QStringLiteral("DejaVu Sans Mono"));
        font.setStyleHint(QFont::Monospace);
        font.setPixelSize(15);
        font.setWeight(QFont::Medium);
        p.setFont(font);
        for (int i = first; i <= last; ++i) {
            const QRect row(0, stripeRowHeight * i, width(), stripeRowHeight);
            p.fillRect(row, QColor::fromHsvF(float((37 * i) % 100) / 100.0f, 0.35f, 0.95f));
            p.setPen(Qt::black);
            p.drawText(QPoint(16, stripeRowHeight * i + 8 + QFontMetrics(font).ascent()),
                       QStringLiteral("ROW %1  ●○●○  第 %2 行").arg(i, 3, 10, QLatin1Char('0')).arg(i));
        }
    }
};

struct ScrollTestRun {
    QString path;
    QPointer<QScreen> screen;
    QScrollArea *area = nullptr;
    X11CaptureEngine engine;
    ScrollCaptureSession *session = nullptr;
};

void scrollTestDone(const QString &path, std::optional<QImage> image)
{
    if (!image) {
        writeStderrLine(QStringLiteral("compose FAILED"), scrollTag);
        harnessExit(1);
    }
    writePngFile(*image, path);
    writeStderrLine(QStringLiteral("composed %1x%2 -> %3").arg(image->width()).arg(image->height()).arg(path),
                    scrollTag);
    harnessExit(0);
}

QCoro::Task<void> runScrollTest(ScrollTestRun *run)
{
    auto settle = QCoro::sleepFor(std::chrono::milliseconds(1000));
    co_await settle;
    if (!run->screen)
        co_return;
    // Read now, not when the window was built: only by now has the window
    // manager placed it.
    QWidget *viewport = run->area->viewport();
    const QRect onScreen(viewport->mapToGlobal(QPoint(0, 0)), viewport->size());
    const QRectF region = QRectF(onScreen.translated(-run->screen->geometry().topLeft())).adjusted(20, 20, -20, -20);

    ScrollCaptureRequest request;
    request.region = region;
    request.screen = run->screen;
    const std::optional<quint32> displayId = ScreenshotManager::screenDisplayID(run->screen);
    X11CaptureEngine *engine = &run->engine;
    request.startStream = [engine, displayId](QRectF rect, QObject *context, RegionFrameCallback onFrame) {
        return engine->makeRegionStream(rect, displayId, context, std::move(onFrame));
    };
    const QString path = run->path;
    request.onComplete = [path](std::optional<QImage> image, QString) { scrollTestDone(path, std::move(image)); };
    run->session = new ScrollCaptureSession(std::move(request));
    run->session->start();

    auto beforeScrolling = QCoro::sleepFor(std::chrono::milliseconds(1500));
    co_await beforeScrolling;

    // 50 steps 150 ms apart: mostly 50 points, a long jump of 140 now and
    // then, and pauses; it ends 10 points short of the document's end.
    QScrollBar *bar = run->area->verticalScrollBar();
    int position = 0;
    int step = 50;
    for (int n = 0; n < 50; ++n) {
        if (n > 0) {
            position = std::min(documentHeight - run->area->viewport()->height(), position + step);
            step = n % 11 == 5 ? 0 : (n % 7 == 3 ? 140 : 50);
        }
        const int visible = run->area->viewport()->height();
        bar->setValue(std::min(documentHeight - visible, position + step));
        auto pause = QCoro::sleepFor(std::chrono::milliseconds(150));
        co_await pause;
    }
    auto beforeFinish = QCoro::sleepFor(std::chrono::milliseconds(600));
    co_await beforeFinish;
    if (run->session)
        run->session->finish(false);
}

} // namespace

void runScrollCaptureSelfTestIfRequested()
{
    if (!qEnvironmentVariableIsSet("QUORVEL_SCROLL_TEST"))
        return;
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // Lives until the process ends, like the test itself.
    auto *run = new ScrollTestRun;
    run->path = qEnvironmentVariable("QUORVEL_SCROLL_TEST");
    run->screen = screen;
    auto *window = new QWidget;
    window->setWindowTitle(QStringLiteral("Scroll Test Target"));
    setForcedAppearance(window, Appearance::dark);
    auto *layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    run->area = new QScrollArea(window);
    run->area->setFrameShape(QFrame::NoFrame);
    run->area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    run->area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *doc = new StripeDocView(run->area);
    doc->resize(640, documentHeight);
    run->area->setWidget(doc);
    layout->addWidget(run->area);
    const QRect frame = screen->geometry();
    window->resize(640, 600);
    window->move(frame.x() + 120, frame.center().y() - 300);
    window->show();
    window->raise();
    runScrollTest(run);
}
