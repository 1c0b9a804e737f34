// Holding the screen for the capture overlay, on the test X server (openbox,
// no compositor): while held, what other programs draw does not reach the
// screen and grabs read the screen as it was; a grab under the look puts the
// veil and the look's pictures over exactly what it read; letting go shows
// the live screen again. Also the display-sized grab that comes over the
// socket when no shared buffer is ready.
#include "platform/X11Connection.h"
#include "platform/X11ScreenGrabber.h"
#include "support/TestSupport.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdlib>

namespace {

xcb_screen_t *firstScreen(xcb_connection_t *c)
{
    return xcb_setup_roots_iterator(xcb_get_setup(c)).data;
}

void sync(xcb_connection_t *c)
{
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

// A window of another client in effect (Qt's connection, not the grabber's)
// that the server paints in one flat colour.
class FlatWindow {
public:
    FlatWindow(const QRect &rect, QRgb colour) : m_c(platform::qtXcbConnection())
    {
        xcb_screen_t *screen = firstScreen(m_c);
        m_window = xcb_generate_id(m_c);
        const uint32_t values[] = {colour & 0xffffff, 1};
        xcb_create_window(m_c, screen->root_depth, m_window, screen->root, int16_t(rect.x()), int16_t(rect.y()),
                          uint16_t(rect.width()), uint16_t(rect.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
        xcb_map_window(m_c, m_window);
        sync(m_c);
    }
    ~FlatWindow()
    {
        xcb_destroy_window(m_c, m_window);
        sync(m_c);
    }
    // Paints the window anew, as a program updating its contents does.
    void repaint(QRgb colour)
    {
        const uint32_t value = colour & 0xffffff;
        xcb_change_window_attributes(m_c, m_window, XCB_CW_BACK_PIXEL, &value);
        xcb_clear_area(m_c, 0, m_window, 0, 0, 0, 0);
        sync(m_c);
    }

private:
    xcb_connection_t *m_c;
    xcb_window_t m_window = 0;
};

// What the screen shows, read on a connection other than the app's grabber.
QImage shown(const QRect &rect)
{
    static platform::X11ScreenGrabber watcher;
    const std::optional<QImage> image = watcher.grab(rect);
    return image ? *image : QImage();
}

bool near(QRgb a, QRgb b)
{
    return qAbs(qRed(a) - qRed(b)) <= 2 && qAbs(qGreen(a) - qGreen(b)) <= 2 && qAbs(qBlue(a) - qBlue(b)) <= 2;
}

QRgb veiled(QRgb under, const QColor &veil)
{
    const double a = veil.alphaF();
    return qRgb(qRound(qRed(under) * (1 - a) + veil.red() * a), qRound(qGreen(under) * (1 - a) + veil.green() * a),
                qRound(qBlue(under) * (1 - a) + veil.blue() * a));
}

bool allPixels(const QImage &image, QRgb expected)
{
    if (image.isNull())
        return false;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (!near(image.pixel(x, y), expected))
                return false;
        }
    }
    return true;
}

class X11ScreenHoldTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!testsupport::haveX11() || !platform::X11ScreenGrabber::shared().usesShm())
            GTEST_SKIP() << "needs the test X server with shared memory";
    }
    void TearDown() override { platform::X11ScreenGrabber::shared().releaseHold(); }
};

TEST_F(X11ScreenHoldTest, AHeldScreenIsReadAsItWasAndShowsTheLookOverWhatWasRead)
{
    auto &grabber = platform::X11ScreenGrabber::shared();
    const QRect root = grabber.rootGeometry();
    ASSERT_GE(size_t(root.width()) * size_t(root.height()) * 4, size_t(4) << 20) << "the screen is too small";
    const QRgb before = qRgb(200, 120, 40);
    const QRgb after = qRgb(30, 160, 220);
    const QColor veil(13, 14, 23, 158);
    // The look's picture: a small opaque square and a half-covered one.
    QImage square(8, 8, QImage::Format_ARGB32_Premultiplied);
    square.fill(qRgba(0, 255, 0, 255));
    QImage faint(8, 8, QImage::Format_ARGB32_Premultiplied);
    faint.fill(qPremultiply(qRgba(255, 0, 0, 128)));

    struct Case {
        const char *name;
        QRect area;      // what the capture grabs under the look
        bool freshBuffer; // no shared buffer ready: the grab comes over the socket
    };
    const Case cases[] = {
        {"a region, through shared memory", QRect(100, 80, 320, 200), false},
        {"the whole screen, over the socket", root, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QRect window = QRect(120, 100, 160, 120);
        const QRect outside(root.width() - 60, root.height() - 60, 40, 40); // not in the first case's area
        FlatWindow flat(window, before);
        ASSERT_TRUE(testsupport::waitUntil([&] { return allPixels(shown(window), before); }));
        if (c.freshBuffer)
            grabber.releasePooledSegments();

        platform::HeldLook look;
        look.veil = veil;
        look.pictures << platform::HeldLook::Picture{square, window.topLeft() + QPoint(10, 10)}
                      << platform::HeldLook::Picture{faint, window.topLeft() + QPoint(30, 10)};
        ASSERT_TRUE(grabber.hold(look));
        EXPECT_TRUE(grabber.isHeld());
        // The program repaints after the hold: the screen does not change.
        flat.repaint(after);
        EXPECT_TRUE(allPixels(shown(window), before));

        const std::optional<QImage> picture = grabber.grabUnderLook(c.area);
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->size(), c.area.size());
        const QRect inPicture = window.translated(-c.area.topLeft());
        EXPECT_TRUE(allPixels(picture->copy(inPicture.adjusted(40, 20, 0, 0)), before))
            << std::hex << picture->pixel(inPicture.center());
        EXPECT_EQ(qAlpha(picture->pixel(inPicture.center())), 255);
        // The picture is the screen before the look: no green, no veil.
        EXPECT_TRUE(near(picture->pixel(inPicture.topLeft() + QPoint(12, 12)), before));

        // On screen: the veil over what was read, the pictures over it.
        const QRgb dim = veiled(before, veil);
        const QImage now = shown(window);
        EXPECT_TRUE(allPixels(now.copy(QRect(40, 20, 100, 80)), dim)) << std::hex << now.pixel(80, 60);
        EXPECT_TRUE(near(now.pixel(12, 12), qRgb(0, 255, 0)));
        const QRgb halfRed = qRgb(qRound(128 + qRed(dim) * 127 / 255.0), qRound(qGreen(dim) * 127 / 255.0),
                                  qRound(qBlue(dim) * 127 / 255.0));
        EXPECT_TRUE(near(now.pixel(32, 12), halfRed)) << std::hex << now.pixel(32, 12) << " " << halfRed;
        // A grab not under the look (the permission probe) leaves the screen alone.
        const QImage beforeProbe = shown(outside);
        ASSERT_TRUE(grabber.grab(outside));
        if (!c.area.intersects(outside)) {
            EXPECT_EQ(shown(outside), beforeProbe);
        }

        // Let go: the live screen, with the program's new contents.
        grabber.releaseHold();
        EXPECT_FALSE(grabber.isHeld());
        EXPECT_TRUE(testsupport::waitUntil([&] { return allPixels(shown(window), after); }));
    }
}

TEST_F(X11ScreenHoldTest, NoHoldWhereACompositorOwnsTheScreen)
{
    xcb_connection_t *c = platform::qtXcbConnection();
    xcb_screen_t *screen = firstScreen(c);
    xcb_intern_atom_reply_t *atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, 13, "_NET_WM_CM_S0"), nullptr);
    ASSERT_TRUE(atom);
    const xcb_atom_t selection = atom->atom;
    std::free(atom);
    // A stand-in compositor: the selection's owner is all a program can see.
    const xcb_window_t owner = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, owner, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_set_selection_owner(c, owner, selection, XCB_CURRENT_TIME);
    sync(c);

    auto &grabber = platform::X11ScreenGrabber::shared();
    platform::HeldLook look;
    look.veil = QColor(0, 0, 0, 128);
    EXPECT_FALSE(grabber.hold(look));
    EXPECT_FALSE(grabber.isHeld());

    xcb_destroy_window(c, owner); // the selection goes with its owner
    sync(c);
    EXPECT_TRUE(grabber.hold(look));
    grabber.releaseHold();
}

TEST_F(X11ScreenHoldTest, AWholeScreenGrabWithoutASharedBufferMatchesAPlainOne)
{
    auto &grabber = platform::X11ScreenGrabber::shared();
    const QRect root = grabber.rootGeometry();
    // Colours across many strips' edges.
    FlatWindow a(QRect(0, 0, root.width() / 2, root.height()), qRgb(250, 10, 10));
    FlatWindow b(QRect(root.width() / 3, 7, 301, root.height() - 20), qRgb(10, 250, 10));
    FlatWindow d(QRect(5, root.height() / 2 + 3, root.width() - 9, 17), qRgb(10, 10, 250));
    grabber.releasePooledSegments();
    // Held with nothing to draw: the screen stays as it is for both grabs.
    ASSERT_TRUE(grabber.hold(platform::HeldLook{}));
    const std::optional<QImage> strips = grabber.grabUnderLook(root);
    ASSERT_TRUE(strips);
    EXPECT_FALSE(grabber.sharedPixels(*strips));
    grabber.setShmAllowed(false);
    const std::optional<QImage> plain = grabber.grab(root);
    grabber.setShmAllowed(true);
    ASSERT_TRUE(plain);
    EXPECT_TRUE(*strips == *plain);
    EXPECT_EQ(qAlpha(strips->pixel(root.width() - 1, root.height() - 1)), 255);
    EXPECT_EQ(strips->pixel(root.width() / 3 + 150, root.height() / 2 + 10), qRgb(10, 10, 250));
    grabber.releaseHold();
    // Not held (a compositor runs): the grab stays in shared memory, where
    // the overlay's server-drawn first frame takes it from.
    grabber.releasePooledSegments();
    const std::optional<QImage> shared = grabber.grab(root);
    ASSERT_TRUE(shared);
    EXPECT_TRUE(grabber.sharedPixels(*shared));
}

} // namespace
