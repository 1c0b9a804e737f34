#pragma once
// Whether anything was drawn inside one rectangle of the root window, from
// the X server's DAMAGE reports: a recording of a still screen then neither
// copies nor compares a frame. Uses its own xcb connection; one thread.
#include <QRect>

#include <memory>

namespace platform {

class X11DamageWatch {
public:
    explicit X11DamageWatch(const QRect &rect);
    ~X11DamageWatch();
    X11DamageWatch(const X11DamageWatch &) = delete;
    X11DamageWatch &operator=(const X11DamageWatch &) = delete;

    // False when the server has no DAMAGE: the caller must look at every frame.
    bool isValid() const;
    // True when something was drawn inside the rectangle since the last call
    // (the first call always says so). Never waits.
    bool takeDamage();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace platform
