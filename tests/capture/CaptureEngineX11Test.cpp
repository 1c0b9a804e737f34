// The X11 engine against a real X server: a window of known pixels on screen,
// still captures through MIT-SHM and GetImage, and region streams.
#include "capture/X11CaptureEngine.h"
#include "platform/X11ScreenGrabber.h"
#include "support/TestSupport.h"

#include <QCoro/QCoroTask>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <chrono>

namespace {

// A frameless, always-on-top window that paints four known colours in
// quadrants, or one flat colour that can be changed.
class PatternWindow : public QWidget {
public:
    PatternWindow()
    {
        setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint);
        setAttribute(Qt::WA_OpaquePaintEvent);
    }
    std::optional<QColor> flat;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        if (flat) {
            p.fillRect(rect(), *flat);
            return;
        }
        const int w = width() / 2, h = height() / 2;
        p.fillRect(0, 0, w, h, QColor(255, 0, 0));
        p.fillRect(w, 0, width() - w, h, QColor(0, 255, 0));
        p.fillRect(0, h, w, height() - h, QColor(0, 0, 255));
        p.fillRect(w, h, width() - w, height() - h, QColor(250, 200, 30));
    }
};

template <typename T>
T runTask(QCoro::Task<T> task)
{
    std::optional<T> out;
    auto wrapper = [&]() -> QCoro::Task<void> { out = co_await std::move(task); };
    auto running = wrapper();
    EXPECT_TRUE(testsupport::waitUntil([&] { return out.has_value(); }, 10000));
    return std::move(*out);
}

class CaptureEngineX11 : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!testsupport::haveX11())
            GTEST_SKIP() << "needs an X server";
        window.setGeometry(100, 120, 200, 160);
        window.show();
        ASSERT_TRUE(testsupport::waitUntil([&] { return window.isVisible() && showsPattern(); }, 5000));
    }

    bool showsPattern()
    {
        auto img = platform::X11ScreenGrabber::shared().grab(QRect(100, 120, 200, 160));
        return img && img->pixel(10, 10) == qRgb(255, 0, 0) && img->pixel(190, 150) == qRgb(250, 200, 30);
    }

    PatternWindow window;
};

TEST_F(CaptureEngineX11, StillCaptureHoldsTheWindowsPixels)
{
    X11CaptureEngine engine;
    const auto result = runTask(engine.captureFullScreen(std::nullopt));
    ASSERT_TRUE(result.hasValue()) << result.error().userMessage().toStdString();
    const QImage &img = result->image;
    EXPECT_EQ(result->mode, CaptureMode::fullScreen);
    EXPECT_EQ(img.size(), QGuiApplication::primaryScreen()->geometry().size() *
                              QGuiApplication::primaryScreen()->devicePixelRatio());
    EXPECT_EQ(img.format(), QImage::Format_ARGB32_Premultiplied);
    // Each quadrant, sampled away from its edges; alpha must be opaque.
    EXPECT_EQ(img.pixel(100 + 50, 120 + 40), qRgb(255, 0, 0));
    EXPECT_EQ(img.pixel(100 + 150, 120 + 40), qRgb(0, 255, 0));
    EXPECT_EQ(img.pixel(100 + 50, 120 + 120), qRgb(0, 0, 255));
    EXPECT_EQ(img.pixel(100 + 150, 120 + 120), qRgb(250, 200, 30));
    EXPECT_EQ(qAlpha(img.pixel(5, 5)), 255);
    EXPECT_LE(qAbs(result->capturedAt.secsTo(QDateTime::currentDateTime())), 5);
}

TEST_F(CaptureEngineX11, GetImageFallbackMatchesSharedMemory)
{
    auto &grabber = platform::X11ScreenGrabber::shared();
    const QRect rect(90, 110, 220, 180);
    const auto shm = grabber.grab(rect);
    grabber.setShmAllowed(false);
    const auto plain = grabber.grab(rect);
    grabber.setShmAllowed(true);
    ASSERT_TRUE(shm && plain);
    EXPECT_EQ(*shm, *plain);
    // A rectangle reaching past the screen is clipped, not refused.
    const QRect root = grabber.rootGeometry();
    const auto edge = grabber.grab(QRect(root.width() - 10, root.height() - 10, 50, 50));
    ASSERT_TRUE(edge);
    EXPECT_EQ(edge->size(), QSize(10, 10));
    EXPECT_FALSE(grabber.grab(QRect(root.width() + 5, 0, 10, 10)));
}

TEST_F(CaptureEngineX11, DisplaysMatchQtScreensAndUnknownIdsFallBackToTheFirst)
{
    auto &grabber = platform::X11ScreenGrabber::shared();
    EXPECT_TRUE(grabber.probe());
    const auto displays = grabber.displays();
    ASSERT_FALSE(displays.isEmpty());
    bool matched = false;
    for (QScreen *s : QGuiApplication::screens())
        matched = matched || s->name() == displays.first().name;
    EXPECT_TRUE(matched) << displays.first().name.toStdString();

    X11CaptureEngine engine;
    const auto byId = runTask(engine.captureFullScreen(displays.first().id));
    const auto unknown = runTask(engine.captureFullScreen(0xDEADBEEFu));
    ASSERT_TRUE(byId.hasValue() && unknown.hasValue());
    EXPECT_EQ(byId->image.size(), displays.first().geometry.size());
    EXPECT_EQ(unknown->image.size(), displays.first().geometry.size());
}

TEST_F(CaptureEngineX11, RegionStreamDeliversFramesOfTheRegionAtMostFifteenPerSecond)
{
    X11CaptureEngine engine;
    QObject consumer;
    QList<QImage> frames;
    QList<Qt::HANDLE> threads;
    const auto opened = runTask(engine.makeRegionStream(QRectF(100, 120, 150, 100), std::nullopt, &consumer,
                                                        [&](const QImage &frame) {
                                                            frames << frame;
                                                            threads << QThread::currentThreadId();
                                                        }));
    ASSERT_TRUE(opened.hasValue()) << opened.error().toStdString();
    std::shared_ptr<RegionStreamHandle> stream = opened.value();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !frames.isEmpty(); }, 3000));
    EXPECT_EQ(frames.first().size(), QSize(150, 100));
    EXPECT_EQ(frames.first().pixel(10, 10), qRgb(255, 0, 0));
    EXPECT_EQ(frames.first().pixel(140, 90), qRgb(250, 200, 30));
    EXPECT_EQ(threads.first(), QThread::currentThreadId()); // the consumer's thread

    // A still screen sends nothing new.
    const qsizetype still = frames.size();
    QElapsedTimer quiet;
    quiet.start();
    while (quiet.elapsed() < 400)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(frames.size(), still);

    // A screen that changes all the time: frames keep coming, never faster
    // than 15 per second.
    QTimer animate;
    int step = 0;
    QObject::connect(&animate, &QTimer::timeout, [&] {
        window.flat = QColor::fromHsv((step++ * 37) % 360, 200, 220);
        window.repaint();
    });
    animate.start(10);
    const qsizetype before = frames.size();
    QElapsedTimer elapsed;
    elapsed.start();
    ASSERT_TRUE(testsupport::waitUntil([&] { return frames.size() >= before + 5; }, 5000));
    while (elapsed.elapsed() < 1500)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    const double seconds = elapsed.elapsed() / 1000.0;
    const qsizetype got = frames.size() - before;
    EXPECT_LE(got, qsizetype(15 * seconds) + 2) << got << " frames in " << seconds << " s";

    stream->stop();
    animate.stop();
    const qsizetype atStop = frames.size();
    QElapsedTimer after;
    after.start();
    while (after.elapsed() < 300)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(frames.size(), atStop);
}

} // namespace
