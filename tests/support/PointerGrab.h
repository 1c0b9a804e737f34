#pragma once
// Whether another client could take the pointer now: nobody holds it. For
// tests of windows that grab the pointer and must let it go again.
#include <xcb/xcb.h>

#include <cstdlib>

namespace testsupport {

inline bool pointerIsFree()
{
    xcb_connection_t *other = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(other)) {
        xcb_disconnect(other);
        return false;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(other)).data->root;
    xcb_grab_pointer_reply_t *grab = xcb_grab_pointer_reply(
        other, xcb_grab_pointer(other, 0, root, 0, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE,
                                XCB_CURRENT_TIME), nullptr);
    const bool free = grab && grab->status == XCB_GRAB_STATUS_SUCCESS;
    std::free(grab);
    xcb_ungrab_pointer(other, XCB_CURRENT_TIME);
    xcb_disconnect(other);
    return free;
}

} // namespace testsupport
