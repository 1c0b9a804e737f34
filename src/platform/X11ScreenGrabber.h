#pragma once
// Reads pixels of the X11 root window: the displays (RandR monitors) and
// rectangles of the root as QImages. MIT-SHM when the server offers it, plain
// GetImage otherwise. Uses its own xcb connection so grabs can run on any
// thread without touching Qt's event connection.
#include <QImage>
#include <QList>
#include <QRect>
#include <QString>

#include <memory>
#include <optional>

namespace platform {

// One display as X11 sees it. `id` is the RandR output of the monitor (or the
// monitor's name atom when it has no output); `name` matches QScreen::name().
struct X11Display {
    quint32 id = 0;
    QString name;
    QRect geometry; // root-window pixels
    bool primary = false;
};

class X11ScreenGrabber {
public:
    // The process-wide grabber; connects on first use.
    static X11ScreenGrabber &shared();

    X11ScreenGrabber();
    ~X11ScreenGrabber();
    X11ScreenGrabber(const X11ScreenGrabber &) = delete;
    X11ScreenGrabber &operator=(const X11ScreenGrabber &) = delete;

    // True when an X server answered.
    bool isConnected() const;
    // True when a 1x1 grab of the root succeeds: we may read the screen.
    bool probe();
    // The displays, primary first, then in RandR order. Never empty while
    // connected (a server without RandR yields the whole root as one display).
    QList<X11Display> displays();
    // The whole root window in pixels.
    QRect rootGeometry();

    // Pixels of `rect` (root coordinates, clipped to the root) as an opaque
    // Format_ARGB32_Premultiplied image. Nothing on failure, with a reason in
    // *error. Safe to call from any thread.
    std::optional<QImage> grab(const QRect &rect, QString *error = nullptr);

    // Where the pixels of an image that grab() handed out already are on the
    // X server's side: the shared-memory segment (its X id, usable on any
    // connection to the same server) and the byte offset of the image's first
    // pixel. The server can then draw the image without it being sent again.
    // None for any other image (a copy, a grab without shared memory).
    struct SharedPixels {
        quint32 segment = 0;
        quint32 offset = 0;
    };
    std::optional<SharedPixels> sharedPixels(const QImage &image) const;

    // Whether grabs go through shared memory; the fallback can be forced for
    // tests and benchmarks.
    bool usesShm() const;
    void setShmAllowed(bool allowed);

    // Lets go of the shared-memory buffers kept for the next grab (a whole
    // display's worth each); pictures still in use keep theirs. For when the
    // app goes idle: the next grab makes a fresh buffer.
    void releasePooledSegments();

    struct Impl;

private:
    std::shared_ptr<Impl> d;
};

} // namespace platform
