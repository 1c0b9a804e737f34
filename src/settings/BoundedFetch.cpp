#include "settings/BoundedFetch.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

QNetworkReply *startBoundedGet(QNetworkAccessManager &network, const BoundedFetch &fetch, QObject *context,
                               std::function<void(std::optional<QByteArray>)> done)
{
    QNetworkRequest request(fetch.url);
    request.setTransferTimeout(fetch.timeoutMs);
    QNetworkReply *reply = network.get(request);
    auto *deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    QObject::connect(deadline, &QTimer::timeout, reply, &QNetworkReply::abort);
    deadline->start(fetch.timeoutMs);
    const qint64 maxBytes = fetch.maxBytes;
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply, maxBytes](qint64 received, qint64 total) {
        if (received > maxBytes || total > maxBytes)
            reply->abort();
    });
    // A page that goes away stops its exchanges.
    QObject::connect(context, &QObject::destroyed, reply, &QNetworkReply::abort);
    QPointer<QObject> guard(context);
    QObject::connect(reply, &QNetworkReply::finished, context, [reply, guard, maxBytes, done = std::move(done)] {
        reply->deleteLater();
        if (!guard)
            return;
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (reply->error() != QNetworkReply::NoError || status != 200) {
            done(std::nullopt);
            return;
        }
        QByteArray body = reply->read(maxBytes + 1);
        if (body.size() > maxBytes) {
            done(std::nullopt);
            return;
        }
        done(std::move(body));
    });
    return reply;
}
