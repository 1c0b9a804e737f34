#pragma once
// A plain GET with a deadline for the whole exchange and a cap on the body
// (a bigger reply is aborted as soon as its size shows). Used by the pages
// that read small public documents and pictures.
#include <QByteArray>
#include <QUrl>
#include <functional>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;
class QObject;

struct BoundedFetch {
    QUrl url;
    int timeoutMs = 10000;
    qint64 maxBytes = 1024 * 1024;
};

// Calls `done` once on `context`'s thread with the body of a status-200 reply,
// or nothing on any failure (transport, deadline, another status, too big).
// Nothing is called when `context` is gone first. Returns the reply, which
// aborting ends the exchange (then `done` gets nothing).
QNetworkReply *startBoundedGet(QNetworkAccessManager &network, const BoundedFetch &fetch, QObject *context,
                               std::function<void(std::optional<QByteArray>)> done);
