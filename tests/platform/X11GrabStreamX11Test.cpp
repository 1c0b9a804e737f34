// The recorder's view of the test X server: grabs streamed through a ring of
// buffers (in order, with their stamps and pixels, no more in use than the
// ring holds) and the damage reports that tell a still region from one being
// drawn in.
#include "platform/X11DamageWatch.h"
#include "platform/X11ScreenGrabber.h"
#include "support/TestSupport.h"

#include <QPainter>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <optional>

namespace {

class Patch : public QWidget {
public:
    explicit Patch(const QRect &geometry, QColor c) : color(c)
    {
        setWindowFlags(Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint | Qt::WindowStaysOnTopHint);
        setGeometry(geometry);
    }
    void setColor(QColor c)
    {
        color = c;
        update();
    }
    QColor color;

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), color); }
};

QRgb centre(const QImage &image)
{
    return image.pixel(image.width() / 2, image.height() / 2) | 0xFF000000u;
}

bool screenShows(const QRect &rect, QColor c)
{
    return testsupport::waitUntil([&] {
        auto image = platform::X11ScreenGrabber::shared().grab(QRect(rect.center(), QSize(1, 1)));
        return image && image->pixel(0, 0) == c.rgb();
    });
}

} // namespace

TEST(X11GrabStream, AnswersInOrderWithinItsBuffers)
{
    if (!testsupport::haveX11())
        GTEST_SKIP() << "needs the test X server";
    const QRect rect(200, 150, 160, 90);
    Patch patch(rect, QColor(0, 0, 255));
    patch.show();
    ASSERT_TRUE(screenShows(rect, QColor(0, 0, 255)));

    for (const bool shm : {true, false}) {
        SCOPED_TRACE(shm ? "shared memory" : "GetImage");
        platform::X11ScreenGrabber grabber;
        grabber.setShmAllowed(shm);
        std::unique_ptr<platform::X11GrabStream> stream = grabber.stream(rect, 3);
        ASSERT_TRUE(stream);
        EXPECT_EQ(stream->size(), rect.size());

        // Three requests fill the ring; the fourth waits for a buffer.
        EXPECT_TRUE(stream->request(1));
        EXPECT_TRUE(stream->request(2));
        EXPECT_TRUE(stream->request(3));
        EXPECT_FALSE(stream->request(4));
        std::optional<platform::X11GrabStream::Frame> first = stream->next();
        ASSERT_TRUE(first && !first->image.isNull()) << (first ? qPrintable(first->error) : "none");
        EXPECT_EQ(first->stamp, 1);
        EXPECT_EQ(first->image.size(), rect.size());
        EXPECT_EQ(centre(first->image), QColor(0, 0, 255).rgb());
        // Held by the caller: still no room.
        EXPECT_FALSE(stream->request(4));
        first.reset();
        EXPECT_TRUE(stream->request(4));

        patch.setColor(QColor(255, 128, 0));
        ASSERT_TRUE(screenShows(rect, QColor(255, 128, 0)));
        EXPECT_TRUE(stream->next().has_value()); // 2
        EXPECT_TRUE(stream->request(5));
        for (const qint64 stamp : {3, 4, 5}) {
            std::optional<platform::X11GrabStream::Frame> frame = stream->next();
            ASSERT_TRUE(frame && !frame->image.isNull());
            EXPECT_EQ(frame->stamp, stamp);
            if (stamp == 5) {
                EXPECT_EQ(centre(frame->image), QColor(255, 128, 0).rgb());
            }
        }
        // Closed: what was sent still arrives, then nothing.
        EXPECT_TRUE(stream->request(6));
        stream->close();
        EXPECT_FALSE(stream->request(7));
        std::optional<platform::X11GrabStream::Frame> last = stream->next();
        ASSERT_TRUE(last.has_value());
        EXPECT_EQ(last->stamp, 6);
        EXPECT_FALSE(stream->next().has_value());
        patch.setColor(QColor(0, 0, 255));
        ASSERT_TRUE(screenShows(rect, QColor(0, 0, 255)));
    }
    EXPECT_FALSE(platform::X11ScreenGrabber().stream(QRect(-500, -500, 10, 10), 2));
}

TEST(X11DamageWatch, ReportsDrawingInsideItsRectangleOnly)
{
    if (!testsupport::haveX11())
        GTEST_SKIP() << "needs the test X server";
    const QRect watched(100, 400, 200, 100);
    Patch inside(QRect(150, 420, 60, 40), Qt::red);
    Patch outside(QRect(600, 100, 60, 40), Qt::red);
    inside.show();
    outside.show();
    ASSERT_TRUE(screenShows(inside.geometry(), Qt::red));
    ASSERT_TRUE(screenShows(outside.geometry(), Qt::red));

    platform::X11DamageWatch damage(watched);
    ASSERT_TRUE(damage.isValid());
    EXPECT_TRUE(damage.takeDamage()); // the first look always grabs
    // Quiet once nothing is drawn (events of the shows above may still trickle in).
    ASSERT_TRUE(testsupport::waitUntil([&] {
        QTest::qWait(100);
        return !damage.takeDamage();
    }));

    outside.setColor(Qt::green);
    ASSERT_TRUE(screenShows(outside.geometry(), Qt::green));
    QTest::qWait(100);
    EXPECT_FALSE(damage.takeDamage());

    inside.setColor(Qt::green);
    ASSERT_TRUE(screenShows(inside.geometry(), Qt::green));
    EXPECT_TRUE(testsupport::waitUntil([&] { return damage.takeDamage(); }));
    // Taken: told once.
    QTest::qWait(100);
    EXPECT_FALSE(damage.takeDamage());
}
