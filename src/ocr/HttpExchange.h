#pragma once
// One HTTP exchange of the translation clients over the app's single access
// manager: a deadline for the whole exchange, a cap on the reply body (a
// bigger reply is aborted), and, for requests that carry a key or a
// signature, redirects followed only within the same origin.
#include "core/Expected.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

class QNetworkAccessManager;

struct HttpOutgoing {
    QByteArray method = "GET";
    QUrl url;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    int timeoutMs = 60000;
    qint64 maxBodyBytes = 4 * 1024 * 1024;
    bool carriesSecret = false;
};

struct HttpResponse {
    int status = -1; // -1: no HTTP status came back
    QByteArray body;
};

struct HttpFailure {
    enum class Kind { transport, timeout, tooLarge };
    Kind kind = Kind::transport;
    QString description; // Chinese or Qt's transport text; never the URL
    QString userMessage() const { return description; }
};

// The process's access manager (GUI thread only).
QNetworkAccessManager &sharedNetworkAccess();

QCoro::Task<Expected<HttpResponse, HttpFailure>> sendHttp(QNetworkAccessManager &network, HttpOutgoing outgoing);
