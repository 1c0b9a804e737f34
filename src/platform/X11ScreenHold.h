#pragma once
// Holds the screen still while the capture overlay gets ready. A window over
// the whole root that has no background of its own keeps showing the pixels
// that were there when it mapped, and nothing drawn beneath it reaches the
// screen: grabs made meanwhile read one unchanging picture however long they
// take. Once a grab has read an area, the overlay's first look (its veil and
// a few small pictures such as the hint line) goes over that area in the same
// request stream, so the frozen, veiled screen is up the moment its pixels
// are read, long before a display-sized window of ours could paint it.
// Only without a compositor: a compositing manager gives each window a
// buffer of its own, and one without background shows whatever that held.
// Used by X11ScreenGrabber on its own connection, under its lock.
#include "platform/X11RenderFormats.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>

#include <xcb/xcb.h>

#include <vector>

namespace platform {

// What the overlay shows first over the frozen screen.
struct HeldLook {
    QColor veil = Qt::transparent; // transparent: the screen is only held
    struct Picture {
        QImage image; // Format_ARGB32_Premultiplied, one pixel per root pixel
        QPoint at;    // root pixels
    };
    QList<Picture> pictures;
};

class X11ScreenHold {
public:
    X11ScreenHold(xcb_connection_t *c, xcb_screen_t *screen);
    ~X11ScreenHold();
    X11ScreenHold(const X11ScreenHold &) = delete;
    X11ScreenHold &operator=(const X11ScreenHold &) = delete;

    bool held() const { return m_window != 0; }

    // Maps the holding window over the root (nothing is waited for: the
    // request goes ahead of whatever the connection sends next). False,
    // and nothing held, where a compositor owns the screen or the look
    // cannot be drawn (no RENDER, a picture of another format).
    bool hold(const HeldLook &look);

    // Queues the look over `area` (root pixels): the veil, then the parts
    // of the pictures inside it. For right after a grab of that area was
    // sent. Nothing when not holding.
    void drawOver(const QRect &area);

    // Unmaps and frees everything; the screen shows what lies beneath again.
    void release();

private:
    bool compositorRuns();

    struct Uploaded {
        x11render::ServerPicture onServer;
        QRect place;
    };

    xcb_connection_t *m_c;
    xcb_screen_t *m_screen;
    int m_screenNumber = 0;
    xcb_atom_t m_compositorSelection = 0;
    uint32_t m_windowFormat = 0; // RENDER formats, asked once
    uint32_t m_argbFormat = 0;
    bool m_formatsAsked = false;

    xcb_window_t m_window = 0;
    uint32_t m_windowPicture = 0;
    QColor m_veil;
    std::vector<Uploaded> m_pictures;
};

} // namespace platform
