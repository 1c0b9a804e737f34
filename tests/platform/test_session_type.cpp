// Which sessions count as Wayland ones (where the screen cannot be read).
#include "platform/SessionType.h"

#include <gtest/gtest.h>

TEST(SessionType, WaylandIsToldByEitherVariable)
{
    struct Case {
        const char *type;
        const char *display;
        bool wayland;
    };
    for (const Case c : {Case{"x11", "", false}, Case{"", "", false}, Case{"tty", "", false},
                         Case{"wayland", "", true}, Case{"Wayland\n", "", true}, Case{"x11", "wayland-0", true},
                         Case{"", "wayland-1", true}}) {
        EXPECT_EQ(SessionType::isWayland(c.type, c.display), c.wayland) << c.type << " / " << c.display;
    }
}
