#include "devtools/ScrollSelfTests.h"

#include "core/StderrLine.h"
#include "scroll/ScrollStitcher.h"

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
    if (!seams.isEmpty()) {
        QStringList first;
        for (int i = 0; i < std::min<qsizetype>(12, seams.size()); ++i)
            first << QString::number(seams[i]);
        writeStderrLine(QStringLiteral("FAIL seam lines at rows [%1] (total %2) -> %3")
                            .arg(first.join(QStringLiteral(", ")))
                            .arg(seams.size())
                            .arg(path),
                        stitchTag);
        harnessExit(1);
    }
    writeStderrLine(QStringLiteral("PASS composed %1x%2, no seam lines -> %3")
                        .arg(composed->width())
                        .arg(composed->height())
                        .arg(path),
                    stitchTag);
    harnessExit(0);
}

void runScrollCaptureSelfTestIfRequested()
{
    if (!qEnvironmentVariableIsSet("QUORVEL_SCROLL_TEST"))
        return;
}
