// The stitch worker on its own thread: the stderr echo, silence after the
// height cap, and a composition that includes the frames still waiting.
#include "ScrollFrames.h"
#include "scroll/ScrollStitchWorker.h"
#include "support/StderrCapture.h"
#include "support/TestSupport.h"

#include <QLoggingCategory>
#include <QRegularExpression>
#include <QSemaphore>
#include <QTemporaryFile>
#include <gtest/gtest.h>

#include <atomic>
#include <unistd.h>

using scrolltest::frameAt;
using scrolltest::makePage;

namespace {

using testsupport::StderrCapture;

// The log's own lines would go to stderr too in a test process.
struct QuietLog {
    QuietLog() { QLoggingCategory::setFilterRules(QStringLiteral("com.quorvel.*=false")); }
    ~QuietLog() { QLoggingCategory::setFilterRules(QString()); }
};

void ingestOnWorker(ScrollStitchWorker *worker, const QImage &frame)
{
    QMetaObject::invokeMethod(worker, [worker, frame] { worker->ingest(frame); }, Qt::BlockingQueuedConnection);
}

} // namespace

TEST(ScrollStitchWorker, EchoesEveryFrameOnlyWhenAsked)
{
    const QImage page = makePage(640, 3000);
    for (bool echo : {true, false}) {
        QuietLog quiet;
        StderrCapture capture;
        auto worker = ScrollStitchWorker::create(echo);
        std::atomic<int> snapshots{0};
        std::atomic<int> firstHeight{-1};
        worker->onUpdate = [&](const ScrollStitchWorker::Snapshot &s) {
            if (snapshots++ == 0)
                firstHeight = s.totalHeight;
        };
        ingestOnWorker(worker.get(), frameAt(page, 0, 600));
        ingestOnWorker(worker.get(), frameAt(page, 100, 600));
        ingestOnWorker(worker.get(), frameAt(page, 100, 600));
        worker.reset();
        const QString out = capture.text();
        if (echo) {
            static const QRegularExpression expected(QStringLiteral(
                "^init: 640x600\n"
                "ingest: stitched d=100 rows=100 body=596 total=696 \\d+ms\n"
                "ingest: still total=696 \\d+ms\n$"));
            EXPECT_TRUE(expected.match(out).hasMatch()) << qPrintable(out);
        } else {
            EXPECT_TRUE(out.isEmpty()) << qPrintable(out);
        }
        // A snapshot follows the first frame too, with the first strip's height.
        EXPECT_EQ(snapshots, 3);
        EXPECT_EQ(firstHeight, 540);
    }
}

TEST(ScrollStitchWorker, FallsSilentAtTheHeightCap)
{
    const QImage page = makePage(64, 42000);
    QuietLog quiet;
    StderrCapture capture;
    auto worker = ScrollStitchWorker::create(true);
    std::atomic<int> snapshots{0};
    std::atomic<bool> full{false};
    worker->onUpdate = [&](const ScrollStitchWorker::Snapshot &s) {
        ++snapshots;
        full = s.isFull;
    };
    int offset = 0;
    ingestOnWorker(worker.get(), frameAt(page, 0, 300));
    while (!full && offset + 500 <= page.height()) {
        offset += 200;
        ingestOnWorker(worker.get(), frameAt(page, offset, 300));
    }
    ASSERT_TRUE(full);
    const int before = snapshots;
    for (int i = 0; i < 3; ++i)
        ingestOnWorker(worker.get(), frameAt(page, offset + 200, 300));
    worker.reset();
    EXPECT_EQ(snapshots, before);
    const QStringList lines = capture.text().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    EXPECT_EQ(lines.size(), before);  // one line per reported frame, none after the cap
}

TEST(ScrollStitchWorker, ComposeWaitsForTheQueuedFrames)
{
    const QImage page = makePage(320, 4000);
    auto worker = ScrollStitchWorker::create(false);
    // Hold the worker's thread so the frames pile up in its queue.
    QSemaphore hold;
    QMetaObject::invokeMethod(worker.get(), [&hold] { hold.acquire(); }, Qt::QueuedConnection);
    ScrollStitchWorker *w = worker.get();
    for (int i = 0; i <= 5; ++i) {
        const QImage frame = frameAt(page, 100 * i, 400);
        QMetaObject::invokeMethod(w, [w, frame] { w->ingest(frame); }, Qt::QueuedConnection);
    }
    std::optional<QImage> composed;
    std::atomic<bool> done{false};
    worker->compose([&](std::optional<QImage> image, bool) {
        composed = std::move(image);
        done = true;
    });
    hold.release();
    ASSERT_TRUE(testsupport::waitUntil([&] { return done.load(); }, 10000));
    ASSERT_TRUE(composed);
    EXPECT_EQ(composed->height(), 400 + 5 * 100);
    EXPECT_TRUE(scrolltest::sameRows(*composed, 0, 900, page, 0));
}

TEST(ScrollStitchWorker, NothingToComposeBeforeTheFirstFrame)
{
    auto worker = ScrollStitchWorker::create(false);
    std::atomic<bool> done{false};
    std::optional<QImage> composed = QImage(1, 1, QImage::Format_RGB32);
    worker->compose([&](std::optional<QImage> image, bool) {
        composed = std::move(image);
        done = true;
    });
    ASSERT_TRUE(testsupport::waitUntil([&] { return done.load(); }));
    EXPECT_FALSE(composed);
}

TEST(ScrollStitchWorker, TheScrollTestVariableTurnsTheEchoOn)
{
    qputenv("QUORVEL_SCROLL_TEST", "");
    EXPECT_TRUE(ScrollStitchWorker::create()->echoesToStderr());
    qunsetenv("QUORVEL_SCROLL_TEST");
    EXPECT_FALSE(ScrollStitchWorker::create()->echoesToStderr());
}
