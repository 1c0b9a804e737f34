// A scrolling capture session over a fake region stream: its status line,
// its ways out, and what it does with late answers.
#include "ScrollFrames.h"
#include "scroll/ScrollCaptureSession.h"
#include "support/TestSupport.h"
#include "ui/ThemeButton.h"

#include <QCoro/QCoroTimer>
#include <QGuiApplication>
#include <QScreen>
#include <gtest/gtest.h>

#include <chrono>

using testsupport::waitUntil;

namespace {

class FakeHandle : public RegionStreamHandle {
public:
    void stop() override { ++stops; }
    int stops = 0;
};

// What the fake stream was given and what it answers.
struct FakeStream {
    int delayMs = 0;
    bool fail = false;
    QRectF region;
    QObject *context = nullptr;
    RegionFrameCallback onFrame;
    std::shared_ptr<FakeHandle> handle = std::make_shared<FakeHandle>();
    int opened = 0;

    void push(const QImage &frame)
    {
        auto callback = onFrame;
        QMetaObject::invokeMethod(context, [callback, frame] { callback(frame); }, Qt::QueuedConnection);
    }
};

QCoro::Task<RegionStreamResult> openFake(std::shared_ptr<FakeStream> s, QRectF region, QObject *context,
                                         RegionFrameCallback onFrame)
{
    auto wait = QCoro::sleepFor(std::chrono::milliseconds(s->delayMs));
    co_await wait;
    ++s->opened;
    s->region = region;
    s->context = context;
    s->onFrame = std::move(onFrame);
    if (s->fail)
        co_return RegionStreamResult(unexpected(QStringLiteral("no display")));
    co_return RegionStreamResult(std::shared_ptr<RegionStreamHandle>(s->handle));
}

struct Capture {
    std::shared_ptr<FakeStream> stream = std::make_shared<FakeStream>();
    int completions = 0;
    std::optional<QImage> image;
    QString notice;
    bool xtest = true;
    ScrollCaptureSession *session = nullptr;

    ScrollCaptureSession *make(QRectF region = QRectF(100, 100, 400, 300))
    {
        ScrollCaptureRequest r;
        r.region = region;
        r.screen = QGuiApplication::primaryScreen();
        auto s = stream;
        r.startStream = [s](QRectF rect, QObject *context, RegionFrameCallback onFrame) {
            return openFake(s, rect, context, std::move(onFrame));
        };
        r.onComplete = [this](std::optional<QImage> img, QString note) {
            ++completions;
            image = std::move(img);
            notice = std::move(note);
        };
        ScrollCaptureSession::Seams seams;
        seams.canSynthesizeScroll = [this] { return xtest; };
        seams.makeDriver = [](QRect region, QObject *parent) {
            AutoScrollDriver::Environment env{[] { return qint64(0); }, [region] { return region.center(); },
                                              [](QPoint) {}, [] { return true; }};
            return new AutoScrollDriver(region, env, parent);
        };
        session = new ScrollCaptureSession(std::move(r), seams);
        return session;
    }
    ~Capture() { delete session; }
};

ScrollStitchWorker::Snapshot snap(int height, bool full = false, int streak = 0)
{
    return {height, full, streak, QImage()};
}

} // namespace

TEST(ScrollCaptureSession, StatusLineOrder)
{
    Capture run;
    ScrollCaptureSession *s = run.make();
    s->start();
    ScrollHUDState &hud = s->hudState();
    EXPECT_EQ(hud.statusText(), ScrollStatus::manual);
    EXPECT_EQ(hud.heightText(), QStringLiteral("…"));

    s->applySnapshot(snap(540));
    EXPECT_EQ(hud.heightText(), QStringLiteral("540 px"));
    EXPECT_EQ(hud.statusText(), ScrollStatus::manual);

    s->toggleAutoScroll();
    EXPECT_TRUE(hud.isAutoScrolling());
    EXPECT_EQ(hud.statusText(), ScrollStatus::automatic);
    s->applySnapshot(snap(600));
    EXPECT_EQ(hud.statusText(), ScrollStatus::automatic);
    // From the first frame that did not join.
    s->applySnapshot(snap(600, false, 1));
    EXPECT_EQ(hud.statusText(), ScrollStatus::failing);
    s->applySnapshot(snap(600, false, 8));
    EXPECT_EQ(hud.statusText(), ScrollStatus::failing);
    s->applySnapshot(snap(40010, true, 9));
    EXPECT_EQ(hud.statusText(), ScrollStatus::full);
    EXPECT_TRUE(hud.isFull());
    s->applySnapshot(snap(40010, false, 0));
    EXPECT_EQ(hud.statusText(), ScrollStatus::automatic);

    s->toggleAutoScroll();
    EXPECT_FALSE(hud.isAutoScrolling());
    EXPECT_EQ(hud.statusText(), ScrollStatus::manual);
    AutoScrollDriver *driver = s->autoScroller();
    s->toggleAutoScroll();  // the same scroller again
    EXPECT_EQ(s->autoScroller(), driver);

    // The user takes over by leaving the region.
    driver->onTakeover();
    EXPECT_FALSE(hud.isAutoScrolling());
    EXPECT_EQ(hud.statusText(), ScrollStatus::takenOver);
}

TEST(ScrollCaptureSession, AutomaticScrollingNeedsXTestAndATallRegion)
{
    {
        Capture run;
        run.xtest = false;
        ScrollCaptureSession *s = run.make();
        s->start();
        EXPECT_TRUE(s->hudState().canAutoScroll());
        EXPECT_EQ(s->hudState().autoScrollTip(), QStringLiteral("自动滚动 · 到底自动完成"));
        s->toggleAutoScroll();
        EXPECT_FALSE(s->hudState().isAutoScrolling());
        EXPECT_EQ(s->hudState().statusText(), QStringLiteral("无法模拟滚动（缺少 XTEST）· 请手动滚动"));
        EXPECT_EQ(s->autoScroller(), nullptr);
    }
    {
        Capture run;
        ScrollCaptureSession *s = run.make(QRectF(100, 100, 400, 239));
        s->start();
        EXPECT_FALSE(s->hudState().canAutoScroll());
        EXPECT_EQ(s->hudState().autoScrollTip(), QStringLiteral("选区太矮，无法自动滚动"));
        EXPECT_FALSE(s->hudPanel()->autoSwitch()->isEnabled());
        s->toggleAutoScroll();
        EXPECT_EQ(s->autoScroller(), nullptr);
    }
}

TEST(ScrollCaptureSession, FramesBecomeTheImageAndDoneDeliversOnce)
{
    Capture run;
    ScrollCaptureSession *s = run.make();
    s->start();
    ASSERT_TRUE(waitUntil([&] { return s->hasStream(); }));
    EXPECT_EQ(run.stream->region, QRectF(100, 100, 400, 300));
    const QImage page = scrolltest::makePage(400, 2000);
    for (int i = 0; i < 4; ++i)
        run.stream->push(scrolltest::frameAt(page, 80 * i, 300));
    ASSERT_TRUE(waitUntil([&] { return s->hudState().heightText() == QStringLiteral("536 px"); }));
    // "完成" twice: one image.
    s->hudPanel()->doneButton()->click();
    s->finish(false);
    ASSERT_TRUE(waitUntil([&] { return run.completions > 0; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(run.completions, 1);
    ASSERT_TRUE(run.image);
    EXPECT_EQ(run.image->size(), QSize(400, 300 + 3 * 80));
    EXPECT_TRUE(run.notice.isEmpty());
    EXPECT_EQ(run.stream->handle->stops, 1);
    EXPECT_EQ(s->hudPanel(), nullptr);
    // A snapshot that arrives after the end changes nothing.
    s->applySnapshot(snap(9999));
    EXPECT_EQ(s->hudState().heightText(), QStringLiteral("536 px"));
}

TEST(ScrollCaptureSession, CancelAndEarlyEnds)
{
    {
        // Cancelled: nothing, at once.
        Capture run;
        ScrollCaptureSession *s = run.make();
        s->start();
        s->hudPanel()->cancelButton()->click();
        EXPECT_EQ(run.completions, 1);
        EXPECT_FALSE(run.image);
    }
    {
        // Finished while the stream was still opening: the late handle is stopped at once.
        Capture run;
        run.stream->delayMs = 300;
        ScrollCaptureSession *s = run.make();
        s->start();
        ASSERT_TRUE(waitUntil([&] { return s->hudPanel() != nullptr; }));
        QTimer::singleShot(200, s, [s] { s->finish(false); });
        ASSERT_TRUE(waitUntil([&] { return run.stream->opened == 1 && run.completions == 1; }));
        ASSERT_TRUE(waitUntil([&] { return run.stream->handle->stops == 1; }));
        EXPECT_FALSE(s->hasStream());
        EXPECT_FALSE(run.image);  // no frame ever came
    }
    {
        // A stream that cannot start ends the capture cancelled.
        Capture run;
        run.stream->fail = true;
        ScrollCaptureSession *s = run.make();
        s->start();
        ASSERT_TRUE(waitUntil([&] { return run.completions == 1; }));
        EXPECT_TRUE(s->isFinished());
        EXPECT_FALSE(run.image);
    }
    {
        // Automatic scrolling reaching the bottom finishes normally.
        Capture run;
        ScrollCaptureSession *s = run.make();
        s->start();
        ASSERT_TRUE(waitUntil([&] { return s->hasStream(); }));
        run.stream->push(scrolltest::makePage(400, 300));
        ASSERT_TRUE(waitUntil([&] { return s->hudState().heightText() != QStringLiteral("…"); }));
        s->toggleAutoScroll();
        s->autoScroller()->onBottom();
        ASSERT_TRUE(waitUntil([&] { return run.completions == 1; }));
        ASSERT_TRUE(run.image);
        EXPECT_EQ(run.image->size(), QSize(400, 300));
    }
}

TEST(ScrollCaptureSession, AScrollPastTheScreenWarnsAtOnceAndDoneSaysTheImageIsIncomplete)
{
    // Three wheel bursts, each more than a screen: X11 sends only the frames
    // that changed, one per burst, and none overlaps the one before.
    Capture run;
    ScrollCaptureSession *s = run.make();
    s->start();
    ASSERT_TRUE(waitUntil([&] { return s->hasStream(); }));
    const QImage page = scrolltest::makePage(400, 3000);
    run.stream->push(scrolltest::frameAt(page, 0, 300));
    ASSERT_TRUE(waitUntil([&] { return s->hudState().heightText() == QStringLiteral("270 px"); }));
    EXPECT_EQ(s->hudState().statusText(), ScrollStatus::manual);
    run.stream->push(scrolltest::frameAt(page, 700, 300));
    ASSERT_TRUE(waitUntil([&] { return s->hudState().statusText() == ScrollStatus::failing; }));
    run.stream->push(scrolltest::frameAt(page, 1400, 300));
    run.stream->push(scrolltest::frameAt(page, 2100, 300));
    QCoro::waitFor(QCoro::sleepFor(std::chrono::milliseconds(200)));
    EXPECT_EQ(s->hudState().statusText(), ScrollStatus::failing);
    EXPECT_EQ(s->hudState().heightText(), QStringLiteral("270 px"));

    s->hudPanel()->doneButton()->click();
    ASSERT_TRUE(waitUntil([&] { return run.completions == 1; }));
    ASSERT_TRUE(run.image);
    EXPECT_EQ(run.image->height(), 300);
    EXPECT_EQ(run.notice, ScrollStatus::incompleteNotice);

    // Scrolled back until it joins again: complete, no notice.
    Capture back;
    s = back.make();
    s->start();
    ASSERT_TRUE(waitUntil([&] { return s->hasStream(); }));
    back.stream->push(scrolltest::frameAt(page, 0, 300));
    back.stream->push(scrolltest::frameAt(page, 700, 300));
    back.stream->push(scrolltest::frameAt(page, 150, 300));
    ASSERT_TRUE(waitUntil([&] { return s->hudState().heightText() == QStringLiteral("446 px"); }));
    EXPECT_EQ(s->hudState().statusText(), ScrollStatus::manual);
    s->finish(false);
    ASSERT_TRUE(waitUntil([&] { return back.completions == 1; }));
    EXPECT_TRUE(back.notice.isEmpty());
}
