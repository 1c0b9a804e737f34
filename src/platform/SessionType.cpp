#include "platform/SessionType.h"

#include <QtGlobal>

bool SessionType::isWayland(const QByteArray &xdgSessionType, const QByteArray &waylandDisplay)
{
    return xdgSessionType.trimmed().toLower() == "wayland" || !waylandDisplay.isEmpty();
}

bool SessionType::isWaylandSession()
{
    return isWayland(qgetenv("XDG_SESSION_TYPE"), qgetenv("WAYLAND_DISPLAY"));
}
