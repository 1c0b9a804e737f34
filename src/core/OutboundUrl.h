#pragma once
#include <QUrl>

// Whether the app may send a request to `url`: https only, or plain http to the
// loopback interface when the caller allows it (tests only).
bool isAllowedOutboundUrl(const QUrl &url, bool allowLoopbackHttp);
