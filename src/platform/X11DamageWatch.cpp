#include "platform/X11DamageWatch.h"

#include "platform/X11Connection.h"

#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <cstdlib>

namespace platform {

struct X11DamageWatch::Impl {
    xcb_connection_t *c = nullptr;
    xcb_damage_damage_t damage = 0;
    uint8_t notifyEvent = 0;
    QRect rect;
    bool first = true;

    explicit Impl(const QRect &watched) : rect(watched)
    {
        xcb_screen_t *screen = nullptr;
        c = openOwnXcbConnection(&screen);
        if (!c)
            return;
        const xcb_window_t root = screen->root;
        const xcb_query_extension_reply_t *ext = xcb_get_extension_data(c, &xcb_damage_id);
        if (!ext || !ext->present)
            return;
        xcb_damage_query_version_reply_t *version =
            xcb_damage_query_version_reply(c, xcb_damage_query_version(c, 1, 1), nullptr);
        const bool ok = version != nullptr;
        free(version);
        if (!ok)
            return;
        damage = xcb_generate_id(c);
        // Raw rectangles: every drawing reports its area, with no region to
        // repair in between. Damage on the root covers drawing in every
        // window on it.
        xcb_generic_error_t *err = xcb_request_check(
            c, xcb_damage_create_checked(c, damage, root, XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES));
        if (err) {
            free(err);
            damage = 0;
            return;
        }
        notifyEvent = ext->first_event + XCB_DAMAGE_NOTIFY;
    }

    ~Impl()
    {
        if (!c)
            return;
        if (damage)
            xcb_damage_destroy(c, damage);
        xcb_disconnect(c);
    }
};

X11DamageWatch::X11DamageWatch(const QRect &rect) : d(std::make_unique<Impl>(rect)) {}

X11DamageWatch::~X11DamageWatch() = default;

bool X11DamageWatch::isValid() const
{
    return d->c && d->damage && !xcb_connection_has_error(d->c);
}

bool X11DamageWatch::takeDamage()
{
    if (!isValid())
        return true;
    bool drawn = d->first;
    d->first = false;
    while (xcb_generic_event_t *event = xcb_poll_for_event(d->c)) {
        if ((event->response_type & 0x7f) == d->notifyEvent) {
            const auto *notify = reinterpret_cast<const xcb_damage_notify_event_t *>(event);
            const QRect area(notify->area.x, notify->area.y, notify->area.width, notify->area.height);
            if (area.intersects(d->rect))
                drawn = true;
        }
        free(event);
    }
    // A broken connection tells nothing: say drawn, the caller compares.
    return drawn || xcb_connection_has_error(d->c);
}

} // namespace platform
