// Text recognition figures, printed (nothing passes or fails here):
// 1. per screen-like image (tests/support/ScreenTextImages.h: terminals dark
//    and light at 14 and 16 px, settings labels, a sidebar beside its page,
//    the five scripts at 14 and 16 px) the time and character error rate of
//    our recognition (the result panel's path, engines warm) against the
//    tesseract command line with the five languages;
// 2. the first panel recognition of a 400×100 region after the engines went
//    idle;
// 3. memory around the history's recognition of a saved 1080p capture, in the
//    index helper process as the app does it and, for comparison, with the
//    app's own engines (where the helper is not installed), each in a fresh
//    process that loaded no engine before: the PSS of that process and its
//    helper before, at the peak, when it is done, and each second until 30 s
//    later.
// Run through bench/ocr/run.sh.
#include "ocr/IndexReader.h"
#include "ocr/LocalAIService.h"
#include "ocr/TextRecognizer.h"
#include "platform/MemoryRelease.h"
#include "support/ScreenTextImages.h"

#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// A process's proportional set size in MB (-1 when it is gone).
double pssMB(const QString &pid = QStringLiteral("self"))
{
    QFile f(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("Pss:"))
            return line.mid(4).trimmed().split(' ').first().toDouble() / 1024.0;
    return -1;
}

// The PSS of this process's child processes (the index helper while it
// runs).
double childrenMB()
{
    double sum = 0;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile f(tasks.filePath(tid + QStringLiteral("/children")));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &child : f.readAll().split(' '))
            if (!child.trimmed().isEmpty())
                sum += std::max(0.0, pssMB(QString::fromLatin1(child.trimmed())));
    }
    return sum;
}

void settle(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

QString recognizeOurs(LocalAIService &service, const QImage &image, double *ms)
{
    std::optional<Expected<QString, RecognitionError>> out;
    QElapsedTimer t;
    t.start();
    auto run = [&]() -> QCoro::Task<void> {
        auto job = service.recognizeText(image);
        Expected<QString, RecognitionError> r = co_await job;
        out = std::move(r);
    };
    run();
    while (!out)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    *ms = double(t.nsecsElapsed()) / 1e6;
    return *out ? out->value() : QStringLiteral("<error: %1>").arg(out->error().message);
}

QString recognizeCli(const QString &png, double *ms)
{
    QProcess p;
    QElapsedTimer t;
    t.start();
    p.start(QStringLiteral("tesseract"), {png, QStringLiteral("-"), QStringLiteral("-l"),
                                          QString::fromLatin1(ocr::TextRecognizer::languages)});
    p.waitForFinished(120000);
    *ms = double(t.nsecsElapsed()) / 1e6;
    return QString::fromUtf8(p.readAllStandardOutput());
}

// A 1080p desktop: a terminal and a settings window side by side on a
// wallpaper, as a saved full-screen capture holds them.
QImage desktop1080p()
{
    QImage screen(1920, 1080, QImage::Format_RGB32);
    screen.fill(QColor(0x3A, 0x5F, 0x8F));
    QPainter p(&screen);
    p.drawImage(40, 60, screentext::terminal(14, true).image);
    p.drawImage(900, 60, screentext::sidebar(14).image);
    p.drawImage(900, 400, screentext::uiLabels(14).image);
    p.drawImage(40, 680, screentext::terminal(16, false, 14).image);
    return screen;
}

// The history's reading of a saved capture, as the app does it (`helper`:
// in the index helper process; else with the app's own engines), in a
// process that has loaded no engine before, as the app after its start:
// the PSS of this process and its helper before, at the peak, when the
// reading is done, and each second until 30 s later.
void memoryAroundASave(bool helper)
{
    auto &index = ocr::IndexReader::shared();
    index.setHelperPath(helper ? QStringLiteral(OCR_INDEX_HELPER) : QString());
    const QImage screen = desktop1080p();
    settle(500);
    MemoryRelease::releaseFreedMemory();
    const double before = pssMB();
    double peak = before, peakSelf = before, peakHelper = 0;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [&] {
        const double self = pssMB(), helperMB = childrenMB();
        peakSelf = std::max(peakSelf, self);
        peakHelper = std::max(peakHelper, helperMB);
        peak = std::max(peak, self + helperMB);
    });
    sampler.start(25);
    std::optional<QString> text;
    bool done = false;
    QObject context;
    QElapsedTimer t;
    t.start();
    index.recognize(screen, QString(), &context, [&](std::optional<QString> r) {
        done = true;
        text = std::move(r);
    });
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    const double readMs = double(t.elapsed());
    const double after = pssMB() + childrenMB();
    sampler.stop();
    std::printf("history index of a saved 1080p capture, %s (%lld characters, %.0f ms), in a fresh process: "
                "PSS of the process before %.1f MB, its peak %.1f MB, the helper's peak %.1f MB, both together at "
                "most %.1f MB (+%.1f), done %.1f MB\n",
                helper ? "in the helper process" : "with the process's own engines",
                text ? qsizetype(text->size()) : -1LL, readMs, before, peakSelf, peakHelper, peak, peak - before,
                after);
    std::printf("  PSS of the process and its helper after the save, each second:");
    for (int s = 1; s <= 30; ++s) {
        settle(1000);
        std::printf(" %.1f", pssMB() + childrenMB());
    }
    std::printf(" MB\n");
    std::fflush(stdout);
}

// Runs the memory figure in a fresh copy of this process: the engines this
// one loaded for the figures above would be counted otherwise.
void inFreshProcess(const char *which)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("OCR_BENCH_MEMORY"), QString::fromLatin1(which));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    std::fflush(stdout);
    p.start(QCoreApplication::applicationFilePath(), {});
    p.waitForFinished(-1);
}

} // namespace

int main(int argc, char **argv)
{
    // As the app does at start.
    MemoryRelease::configureAllocator();
    QGuiApplication app(argc, argv);
    if (const QString which = qEnvironmentVariable("OCR_BENCH_MEMORY"); !which.isEmpty()) {
        memoryAroundASave(which == QLatin1String("helper"));
        return 0;
    }
    const bool memoryOnly = qEnvironmentVariableIsSet("OCR_BENCH_MEMORY_ONLY");
    if (!memoryOnly) {
        std::vector<screentext::Sample> samples{
            screentext::terminal(14, true),  screentext::terminal(14, false), screentext::terminal(16, true),
            screentext::terminal(16, false), screentext::uiLabels(14),        screentext::sidebar(14),
            screentext::fiveScripts(14),     screentext::fiveScripts(16),
        };
        LocalAIService service;
        QTemporaryDir dir;
        {
            double ms = 0;
            recognizeOurs(service, samples.front().image, &ms);
            std::printf("engine warm-up (first request, engines loaded): %.0f ms\n", ms);
        }
        std::printf("%-20s %9s | %8s %6s | %8s %6s | %s\n", "image", "size", "ours ms", "CER %", "cli ms", "CER %",
                    "time ours/cli");
        double sumOurs = 0, sumCli = 0;
        for (const screentext::Sample &s : samples) {
            const QString png = dir.filePath(s.name + QStringLiteral(".png"));
            s.image.save(png);
            const QString truth = s.lines.join(QLatin1Char('\n'));
            // Median of three runs each.
            std::vector<double> oursMs, cliMs;
            QString ours, cli;
            for (int r = 0; r < 3; ++r) {
                double a = 0, b = 0;
                ours = recognizeOurs(service, s.image, &a);
                cli = recognizeCli(png, &b);
                oursMs.push_back(a);
                cliMs.push_back(b);
            }
            std::sort(oursMs.begin(), oursMs.end());
            std::sort(cliMs.begin(), cliMs.end());
            const double co = screentext::characterErrorRate(truth, ours);
            const double cc = screentext::characterErrorRate(truth, cli);
            if (qEnvironmentVariableIsSet("OCR_BENCH_SHOW") && co > 0)
                std::fprintf(stderr, "ours read %s:\n%s\n", qPrintable(s.name), qPrintable(ours));
            const QString size = QStringLiteral("%1x%2").arg(s.image.width()).arg(s.image.height());
            std::printf("%-20s %9s | %8.0f %6.2f | %8.0f %6.2f | %.2f\n", qPrintable(s.name), qPrintable(size),
                        oursMs[1], co, cliMs[1], cc, oursMs[1] / cliMs[1]);
            std::fflush(stdout);
            sumOurs += oursMs[1];
            sumCli += cliMs[1];
        }
        std::printf("%-20s %9s | %8.0f %6s | %8.0f %6s | %.2f\n", "total", "", sumOurs, "", sumCli, "",
                    sumOurs / sumCli);

        // The first panel request after the engines went idle.
        auto &recognizer = ocr::TextRecognizer::shared();
        recognizer.setIdleUnloadMs(200);
        settle(100);
        double ignored = 0;
        recognizeOurs(service, screentext::uiLabels(14).image, &ignored);
        while (recognizer.engineLoaded())
            settle(50);
        QImage region(400, 100, QImage::Format_RGB32);
        region.fill(Qt::white);
        {
            QPainter p(&region);
            QFont font(screentext::uiFamily());
            font.setPixelSize(14);
            screentext::drawLines(p, font, QPoint(12, 12), 26,
                                  {QStringLiteral("识别结果会自动复制到剪贴板"), QStringLiteral("Copied to the clipboard"),
                                   QStringLiteral("按 Esc 关闭面板")});
        }
        double firstMs = 0;
        const QString firstText = recognizeOurs(service, region, &firstMs);
        // The same again with the engines loaded: the rest of the first
        // figure is the loading.
        double warmMs = 0;
        recognizeOurs(service, region, &warmMs);
        std::printf("first panel recognition after idle, 400x100 region: %.0f ms (%s); the same with the engines "
                    "loaded: %.0f ms, so loading took about %.0f ms\n",
                    firstMs, qPrintable(QString(firstText).replace(QLatin1Char('\n'), QStringLiteral(" / "))), warmMs,
                    firstMs - warmMs);
        recognizer.setIdleUnloadMs(60000);
        while (recognizer.engineLoaded())
            settle(50);
    }
    inFreshProcess("helper");
    inFreshProcess("own");
    return 0;
}
