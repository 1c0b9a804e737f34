// Prints, per image, the time and character error rate of our recognition
// (the result panel's service: one warm engine on its worker thread) and of
// the tesseract command line with the same five languages, at text heights of
// 16 px and 28 px. Run through bench/ocr/run.sh.
#include "ocr/LocalAIService.h"
#include "ocr/TextRecognizer.h"

#include <QElapsedTimer>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

struct Sample {
    const char *name;
    const char *family;
    QStringList lines;
    bool dark = false;
};

QImage render(const Sample &s, int pixelSize)
{
    QFont font(QString::fromLatin1(s.family));
    font.setPixelSize(pixelSize);
    const QFontMetrics m(font);
    int width = 0;
    for (const QString &l : s.lines)
        width = std::max(width, m.horizontalAdvance(l));
    const int lineHeight = pixelSize * 2;
    QImage img(width + 2 * pixelSize, lineHeight * int(s.lines.size()) + pixelSize, QImage::Format_RGB32);
    img.fill(s.dark ? QColor(0x1E, 0x20, 0x30) : QColor(Qt::white));
    QPainter p(&img);
    p.setFont(font);
    p.setPen(s.dark ? QColor(0xE9, 0xE9, 0xED) : QColor(Qt::black));
    for (int i = 0; i < s.lines.size(); ++i)
        p.drawText(pixelSize, pixelSize + lineHeight * i + m.ascent(), s.lines[i]);
    return img;
}

// Whitespace is left out of the comparison: the two read spaces between CJK
// characters differently, and neither kind of space changes the text.
QList<uint> characters(const QString &text)
{
    QList<uint> out;
    for (uint c : text.toUcs4())
        if (!QChar::isSpace(c))
            out << c;
    return out;
}

double cer(const QString &truth, const QString &read)
{
    const QList<uint> a = characters(truth), b = characters(read);
    std::vector<int> prev(size_t(b.size()) + 1), cur(size_t(b.size()) + 1);
    for (size_t j = 0; j <= size_t(b.size()); ++j)
        prev[j] = int(j);
    for (size_t i = 1; i <= size_t(a.size()); ++i) {
        cur[0] = int(i);
        for (size_t j = 1; j <= size_t(b.size()); ++j)
            cur[j] = std::min({prev[j] + 1, cur[j - 1] + 1, prev[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
        std::swap(prev, cur);
    }
    return a.isEmpty() ? 0 : 100.0 * prev[size_t(b.size())] / double(a.size());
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

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const Sample samples[] = {
        {"zh-Hans", "Noto Sans CJK SC", {QStringLiteral("屏幕截图与文字识别工具"), QStringLiteral("选择区域后识别其中的文字"), QStringLiteral("结果自动复制到剪贴板")}},
        {"zh-Hant", "Noto Sans CJK TC", {QStringLiteral("電腦軟體設計與開發"), QStringLiteral("臺灣資訊科技產業"), QStringLiteral("繁體中文文字辨識")}},
        {"ja", "Noto Sans CJK JP", {QStringLiteral("スクリーンショットを撮る"), QStringLiteral("日本語の文字を認識します"), QStringLiteral("クリップボードにコピー")}},
        {"ko", "Noto Sans CJK KR", {QStringLiteral("화면 캡처 도구입니다"), QStringLiteral("한국어 문자를 인식합니다"), QStringLiteral("클립보드에 복사됩니다")}},
        {"en", "Noto Sans CJK SC", {QStringLiteral("Select an area of the screen"), QStringLiteral("and read the text inside it."), QStringLiteral("Version 2.4.1 released 2026")}},
        {"zh+en", "Noto Sans CJK SC", {QStringLiteral("Quorvel 截图工具 supports OCR 识别"), QStringLiteral("按 Ctrl+Super+A 开始 capture"), QStringLiteral("错误码 E1024: 文件 not found")}},
        {"dark", "Noto Sans CJK SC", {QStringLiteral("Dark mode 深色界面"), QStringLiteral("设置 Settings 通用"), QStringLiteral("Light text on dark 背景")}, true},
    };
    LocalAIService service;
    QTemporaryDir dir;
    // Load the engine once, as the running app has by the time a user asks.
    {
        double ms = 0;
        recognizeOurs(service, render(samples[0], 28), &ms);
        std::printf("engine warm-up (load of five languages): %.0f ms\n", ms);
    }
    std::printf("%-8s %4s | %9s %7s | %9s %7s | %s\n", "image", "px", "ours ms", "CER %", "cli ms", "CER %",
                "time ours/cli");
    QList<int> sizes{16, 28};
    if (qEnvironmentVariableIsSet("OCR_BENCH_PX"))
        sizes = {qEnvironmentVariableIntValue("OCR_BENCH_PX")};
    for (int px : sizes) {
        double sumOurs = 0, sumCli = 0, cerOurs = 0, cerCli = 0;
        int n = 0;
        for (const Sample &s : samples) {
            const QImage image = render(s, px);
            const QString png = dir.filePath(QStringLiteral("%1-%2.png").arg(QString::fromLatin1(s.name)).arg(px))
                                    .replace(QLatin1Char('+'), QLatin1Char('_'));
            image.save(png);
            const QString truth = s.lines.join(QLatin1Char('\n'));
            // Median of three runs each.
            std::vector<double> oursMs, cliMs;
            QString ours, cli;
            for (int r = 0; r < 3; ++r) {
                double a = 0, b = 0;
                ours = recognizeOurs(service, image, &a);
                cli = recognizeCli(png, &b);
                oursMs.push_back(a);
                cliMs.push_back(b);
            }
            std::sort(oursMs.begin(), oursMs.end());
            std::sort(cliMs.begin(), cliMs.end());
            const double co = cer(truth, ours), cc = cer(truth, cli);
            if (qEnvironmentVariableIsSet("OCR_BENCH_SHOW") && co > 0)
                std::fprintf(stderr, "ours read %s: %s\n", s.name, qPrintable(ours));
            std::printf("%-8s %4d | %9.0f %7.1f | %9.0f %7.1f | %.2f\n", s.name, px, oursMs[1], co, cliMs[1], cc,
                        oursMs[1] / cliMs[1]);
            sumOurs += oursMs[1];
            sumCli += cliMs[1];
            cerOurs += co;
            cerCli += cc;
            ++n;
        }
        std::printf("%-8s %4d | %9.0f %7.1f | %9.0f %7.1f | %.2f\n", "mean", px, sumOurs / n, cerOurs / n, sumCli / n,
                    cerCli / n, sumOurs / sumCli);
    }
    return 0;
}
