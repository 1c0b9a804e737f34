#include "platform/XTestWheel.h"

#include "platform/X11Connection.h"

#include <xcb/xcb.h>
#include <xcb/xtest.h>

namespace {

constexpr quint8 wheelDownButton = 5;

} // namespace

namespace XTestWheel {

bool available()
{
    xcb_connection_t *c = platform::qtXcbConnection();
    if (!c)
        return false;
    const xcb_query_extension_reply_t *ext = xcb_get_extension_data(c, &xcb_test_id);
    return ext && ext->present;
}

bool postWheelDown()
{
    xcb_connection_t *c = platform::qtXcbConnection();
    if (!c || !available())
        return false;
    xcb_test_fake_input(c, XCB_BUTTON_PRESS, wheelDownButton, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(c, XCB_BUTTON_RELEASE, wheelDownButton, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_flush(c);
    return true;
}

} // namespace XTestWheel
