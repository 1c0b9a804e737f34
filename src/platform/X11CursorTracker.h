#pragma once
// The mouse pointer as X11 shows it, for drawing into recorded frames: its
// position on every poll (one QueryPointer round trip) and its image through
// XFixes, fetched again only after the server reports a cursor change. Uses
// its own xcb connection; one thread at a time.
#include <QImage>
#include <QPoint>

#include <memory>

namespace platform {

class X11CursorTracker {
public:
    X11CursorTracker();
    ~X11CursorTracker();
    X11CursorTracker(const X11CursorTracker &) = delete;
    X11CursorTracker &operator=(const X11CursorTracker &) = delete;

    struct State {
        QPoint position;  // root pixels
        QImage image;     // premultiplied ARGB; null when unknown
        QPoint hotspot;   // inside the image
        quint32 serial = 0; // changes with the image
        bool valid = false;
    };

    // Brings the state up to date and returns it.
    const State &poll();
    // Where the image's top-left corner goes (position − hot spot).
    QPoint imageOrigin() const { return m_state.position - m_state.hotspot; }

private:
    struct Impl;
    std::unique_ptr<Impl> d;
    State m_state;
};

} // namespace platform
