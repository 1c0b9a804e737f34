#pragma once
// Reads pixels of the X11 root window: the displays (RandR monitors) and
// rectangles of the root as QImages. MIT-SHM when the server offers it, plain
// GetImage otherwise. Uses its own xcb connection so grabs can run on any
// thread without touching Qt's event connection.
#include "platform/X11ScreenHold.h"

#include <QImage>
#include <QList>
#include <QRect>
#include <QString>

#include <cstddef>
#include <memory>
#include <optional>

namespace platform {

class X11GrabStream;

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

    // Holds the screen still for the capture overlay about to open, until
    // releaseHold() (or, should that never come, a few seconds): grabs then
    // read the screen as it was at this call, and grabUnderLook() puts the
    // overlay's first look over what it read. False, and nothing held, where
    // the screen cannot be held (a compositor runs, no X server) or a cold
    // start's launcher holds it already. See X11ScreenHold.
    bool hold(const HeldLook &look);
    void releaseHold();
    bool isHeld() const;
    // A grab as grab(), then, while the screen is held, the held look drawn
    // over the area it read.
    std::optional<QImage> grabUnderLook(const QRect &rect, QString *error = nullptr);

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
    // display's worth each) beyond `keepBytes`; pictures still in use keep
    // theirs, and one given back before the next grab is kept only within
    // `keepBytes` too. For when the app goes idle. What is kept stays
    // attached and mapped with its pages on both sides: a fresh buffer costs
    // the next grab a fault per page on each side (and on a virtual machine
    // with shadow page tables a trap per page on top), ten to fifty times
    // the grab itself.
    void releasePooledSegments(size_t keepBytes = 0);

    // Makes ready, ahead of a capture, the buffer a grab of `rect` needs:
    // grabs it once, so the buffer and both sides' pages of it are in place,
    // and keeps it for the next grab. Nothing without shared memory, or when
    // such a buffer is pooled or out with a picture already. (Without one,
    // a display-sized grab under a held screen's look comes over the socket
    // into memory of our own, which is quicker than making one on the spot.)
    void prepare(const QRect &rect);

    // A stream of grabs of `rect` (root coordinates, clipped to the root) on
    // this grabber's connection, through up to `buffers` shared-memory buffers
    // of its own. Nothing, with a reason in *error, when the rectangle is
    // empty or the pixel format is not one we read.
    std::unique_ptr<X11GrabStream> stream(const QRect &rect, int buffers, QString *error = nullptr);

    struct Impl;

private:
    std::optional<QImage> grabImpl(const QRect &rect, QString *error, bool underLook, bool sharedOnly);
    std::shared_ptr<Impl> d;
};

} // namespace platform

namespace platform {

// Grabs of one rectangle for a recording. request() sends a grab and returns
// at once; next() waits for the oldest one's pixels. Up to `buffers` grabs may
// be in flight or held by the caller, so an X server that is busy for longer
// than one frame delays frames instead of losing them. Requests and next()
// may run on two threads (one each).
class X11GrabStream {
public:
    struct Frame {
        // Format_RGB32 over the stream's buffer (its fourth byte is whatever
        // the server left there); the buffer returns to the stream when the
        // last copy of the image goes. Null when the grab failed.
        QImage image;
        qint64 stamp = 0; // as given to request()
        QString error;
    };

    ~X11GrabStream();
    X11GrabStream(const X11GrabStream &) = delete;
    X11GrabStream &operator=(const X11GrabStream &) = delete;

    QSize size() const;
    // Sends a grab. False when every buffer is in flight or held (the caller
    // skips this one) or the stream is closed.
    bool request(qint64 stamp);
    // The oldest requested grab, waiting for it; nothing once the stream is
    // closed and every request has been answered.
    std::optional<Frame> next();
    // No more requests; next() still hands out those already sent.
    void close();

    struct State;

private:
    friend class X11ScreenGrabber;
    explicit X11GrabStream(std::shared_ptr<State> state);
    std::shared_ptr<State> d;
};

} // namespace platform
