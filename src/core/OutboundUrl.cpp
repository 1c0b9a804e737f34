#include "core/OutboundUrl.h"

#include <QHostAddress>

bool isAllowedOutboundUrl(const QUrl &url, bool allowLoopbackHttp)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    if (url.scheme() == QLatin1String("https"))
        return true;
    return allowLoopbackHttp && url.scheme() == QLatin1String("http")
           && QHostAddress(url.host()) == QHostAddress(QHostAddress::LocalHost);
}
