// Server-side drawing of a grabbed picture on the test X server: the grabber
// says which pictures still live in its shared memory, the frozen frame is
// drawn from there into a mapped window under its veil, small patches land
// over it pixel for pixel, and a picture given
// back after the idle release does not linger in the pool beyond what the
// app keeps while idle.
#include "platform/X11FrozenFrame.h"
#include "platform/X11ScreenGrabber.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QGuiApplication>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// The grabber's shared-memory mappings (memory files, or System V segments
// where the server takes no file descriptors) of exactly `bytes` (rounded up
// to pages) in this process.
int grabBufferMappingsOfSize(size_t bytes)
{
    const size_t page = 4096;
    const size_t rounded = (bytes + page - 1) / page * page;
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return -1;
    int count = 0;
    for (const QByteArray &line : maps.readAll().split('\n')) {
        if (!line.contains("/SYSV") && !line.contains("/memfd:quorvel-grab"))
            continue;
        const QList<QByteArray> range = line.split(' ').first().split('-');
        if (range.size() == 2 && range[1].toULongLong(nullptr, 16) - range[0].toULongLong(nullptr, 16) == rounded)
            ++count;
    }
    return count;
}

// Whether every byte of the grabber's one mapping of exactly `bytes` is zero
// (false when there is no such mapping).
bool grabBufferOfSizeIsClear(size_t bytes)
{
    const size_t rounded = (bytes + 4095) / 4096 * 4096;
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray &line : maps.readAll().split('\n')) {
        if (!line.contains("/SYSV") && !line.contains("/memfd:quorvel-grab"))
            continue;
        const QList<QByteArray> range = line.split(' ').first().split('-');
        const quintptr start = range.value(0).toULongLong(nullptr, 16);
        if (range.size() != 2 || range[1].toULongLong(nullptr, 16) - start != rounded)
            continue;
        const auto *p = reinterpret_cast<const uchar *>(start);
        return std::all_of(p, p + bytes, [](uchar b) { return b == 0; });
    }
    return false;
}

// Within a step or two of the expected colour (the server and our painter
// round the veil's blend differently).
bool near(QRgb a, QRgb b)
{
    return qAbs(qRed(a) - qRed(b)) <= 2 && qAbs(qGreen(a) - qGreen(b)) <= 2 && qAbs(qBlue(a) - qBlue(b)) <= 2;
}

class X11FrozenFrameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!testsupport::haveX11() || !platform::X11ScreenGrabber::shared().usesShm())
            GTEST_SKIP() << "needs the test X server with shared memory";
    }

    // A window nobody paints: whatever shows in it is the server's drawing.
    static void makeBare(QWindow &window, const QRect &frame)
    {
        window.setFlags(Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
        window.setGeometry(frame);
    }
};

TEST_F(X11FrozenFrameTest, SharedPixelsNameOnlyPicturesStillInTheGrabbersMemory)
{
    auto &grabber = platform::X11ScreenGrabber::shared();
    std::optional<QImage> grabbed = grabber.grab(QRect(40, 50, 64, 48));
    ASSERT_TRUE(grabbed);
    const auto shared = grabber.sharedPixels(*grabbed);
    ASSERT_TRUE(shared);
    EXPECT_NE(shared->segment, 0u);
    EXPECT_FALSE(grabber.sharedPixels(grabbed->copy()));
    EXPECT_FALSE(grabber.sharedPixels(QImage(64, 48, QImage::Format_RGB32)));
    EXPECT_FALSE(grabber.sharedPixels(QImage()));
    // A grab over the socket has no shared memory behind it.
    grabber.setShmAllowed(false);
    const std::optional<QImage> plain = grabber.grab(QRect(40, 50, 64, 48));
    grabber.setShmAllowed(true);
    ASSERT_TRUE(plain);
    EXPECT_FALSE(grabber.sharedPixels(*plain));
}

TEST_F(X11FrozenFrameTest, DrawsTheGrabUnderItsVeilIntoAMappedWindow)
{
    auto &grabber = platform::X11ScreenGrabber::shared();
    const QRect frame(120, 140, 160, 120);
    QWindow window;
    makeBare(window, frame);
    const QColor veil(13, 14, 23, 158);
    std::optional<QImage> picture = grabber.grab(QRect(QPoint(400, 300), frame.size()));
    ASSERT_TRUE(picture);
    picture->fill(QColor(200, 100, 50));   // in place: still the grabber's memory
    ASSERT_TRUE(grabber.sharedPixels(*picture));

    // Not mapped yet: nothing to draw into.
    window.create();
    EXPECT_FALSE(X11FrozenFrame::draw(&window, *picture, veil));
    window.show();
    ASSERT_TRUE(testsupport::waitUntil([&] { return window.isExposed(); }));
    // Wrong size, or a copy the server does not hold: refused.
    EXPECT_FALSE(X11FrozenFrame::draw(&window, picture->copy(0, 0, 100, 100), veil));
    EXPECT_FALSE(X11FrozenFrame::draw(&window, picture->copy(), veil));
    ASSERT_TRUE(X11FrozenFrame::draw(&window, *picture, veil));

    const double a = veil.alphaF();
    const QRgb expected = qRgb(qRound(200 * (1 - a) + 13 * a), qRound(100 * (1 - a) + 14 * a),
                               qRound(50 * (1 - a) + 23 * a));
    QRgb shown = 0;
    const bool arrived = testsupport::waitUntil([&] {
        const std::optional<QImage> now = grabber.grab(frame);
        if (!now)
            return false;
        shown = now->pixel(frame.width() / 2, frame.height() / 2);
        return near(shown, expected) && near(now->pixel(0, 0), expected) &&
               near(now->pixel(frame.width() - 1, frame.height() - 1), expected);
    });
    EXPECT_TRUE(arrived) << std::hex << shown << " expected " << expected;
}

TEST_F(X11FrozenFrameTest, APictureGivenBackAfterTheIdleReleaseIsFreedAtOnce)
{
    auto &grabber = platform::X11ScreenGrabber::shared();
    // An unusual size, so no other mapping of this process matches it.
    const QRect rect(10, 10, 333, 221);
    const size_t bytes = size_t(rect.width()) * rect.height() * 4;
    grabber.releasePooledSegments();
    std::optional<QImage> held = grabber.grab(rect);
    ASSERT_TRUE(held);
    EXPECT_EQ(grabBufferMappingsOfSize(bytes), 1);
    // The app goes idle while a session still holds the picture ...
    grabber.releasePooledSegments();
    // ... and lets go of it afterwards: nothing may wait in the pool.
    held.reset();
    EXPECT_EQ(grabBufferMappingsOfSize(bytes), 0);
    // After the next grab the pool keeps buffers for reuse again.
    std::optional<QImage> next = grabber.grab(rect);
    ASSERT_TRUE(next);
    next.reset();
    EXPECT_EQ(grabBufferMappingsOfSize(bytes), 1);
    grabber.releasePooledSegments();
    EXPECT_EQ(grabBufferMappingsOfSize(bytes), 0);
}

TEST_F(X11FrozenFrameTest, IdleKeepsBuffersWithinItsAllowanceForTheNextGrab)
{
    auto &grabber = platform::X11ScreenGrabber::shared();
    const QRect rect(20, 30, 347, 211);
    const size_t bytes = size_t(rect.width()) * rect.height() * 4;
    grabber.releasePooledSegments();
    // Made ahead of the capture, and the capture then uses it.
    grabber.prepare(rect);
    EXPECT_EQ(grabBufferMappingsOfSize(bytes), 1);
    std::optional<QImage> first = grabber.grab(rect);
    ASSERT_TRUE(first);
    EXPECT_TRUE(grabber.sharedPixels(*first));
    EXPECT_EQ(grabBufferMappingsOfSize(bytes), 1);
    first.reset();
    // Idle with room for one: it stays, and the next grab reads the screen
    // through it as a plain one does.
    grabber.releasePooledSegments(bytes);
    EXPECT_EQ(grabBufferMappingsOfSize(bytes), 1);
    // Kept without the last picture of the screen in it.
    EXPECT_TRUE(grabBufferOfSizeIsClear(bytes));
    std::optional<QImage> again = grabber.grab(rect);
    ASSERT_TRUE(again);
    EXPECT_EQ(grabBufferMappingsOfSize(bytes), 1);
    grabber.setShmAllowed(false);
    const std::optional<QImage> plain = grabber.grab(rect);
    grabber.setShmAllowed(true);
    ASSERT_TRUE(plain);
    EXPECT_EQ(*again, *plain);
    // Two pictures held across the idle release: the first given back fits
    // the allowance, the second does not.
    std::optional<QImage> other = grabber.grab(rect);
    ASSERT_TRUE(other);
    EXPECT_EQ(grabBufferMappingsOfSize(bytes), 2);
    grabber.releasePooledSegments(bytes);
    again.reset();
    other.reset();
    EXPECT_EQ(grabBufferMappingsOfSize(bytes), 1);
    EXPECT_TRUE(grabBufferOfSizeIsClear(bytes));
    // A buffer larger than the allowance goes.
    grabber.releasePooledSegments(bytes - 1);
    EXPECT_EQ(grabBufferMappingsOfSize(bytes), 0);
}

TEST_F(X11FrozenFrameTest, AFewPixelsComeWithoutASharedBuffer)
{
    auto &grabber = platform::X11ScreenGrabber::shared();
    grabber.releasePooledSegments();
    const std::optional<QImage> pixel = grabber.grab(QRect(5, 5, 1, 1));
    ASSERT_TRUE(pixel);
    EXPECT_EQ(qAlpha(pixel->pixel(0, 0)), 255);
    EXPECT_FALSE(grabber.sharedPixels(*pixel));
    EXPECT_EQ(grabBufferMappingsOfSize(4), 0);
}

} // namespace

// Patches land pixel for pixel where they belong, also one whose rows are
// padded past its width (a view into a larger picture).
TEST_F(X11FrozenFrameTest, PatchesLandPixelForPixelWhateverTheirRowPadding)
{
    auto &grabber = platform::X11ScreenGrabber::shared();
    const QRect frame(120, 140, 160, 120);
    QWindow window;
    makeBare(window, frame);
    window.show();
    ASSERT_TRUE(testsupport::waitUntil([&] { return window.isExposed(); }));

    // Every pixel differs from its neighbours, so a row read at the wrong
    // stride or a band put at the wrong height shows.
    QImage big(48, 30, QImage::Format_RGB32);
    for (int y = 0; y < big.height(); ++y) {
        for (int x = 0; x < big.width(); ++x)
            big.setPixel(x, y, qRgb(x * 5, y * 8, (x + y) * 3));
    }
    const QImage padded(big.constBits(), 40, 30, big.bytesPerLine(), QImage::Format_RGB32);
    ASSERT_GT(padded.bytesPerLine(), padded.width() * 4);
    QImage tight(20, 10, QImage::Format_RGB32);
    tight.fill(qRgb(250, 10, 120));
    ASSERT_TRUE(X11FrozenFrame::drawPatches(&window, {{padded, QPoint(10, 12)}, {tight, QPoint(100, 70)}}));

    QImage shown;
    testsupport::waitUntil([&] {
        const std::optional<QImage> now = grabber.grab(frame);
        shown = now ? now->convertToFormat(QImage::Format_RGB32) : QImage();
        return !shown.isNull() && shown.copy(100, 70, 20, 10) == tight;
    });
    ASSERT_FALSE(shown.isNull());
    EXPECT_EQ(shown.copy(10, 12, 40, 30), padded.copy());
    EXPECT_EQ(shown.copy(100, 70, 20, 10), tight);
}
