#include "ocr/HttpExchange.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

#include <QCoro/QCoroNetworkReply>

QNetworkAccessManager &sharedNetworkAccess()
{
    static QNetworkAccessManager *manager = new QNetworkAccessManager;
    return *manager;
}

namespace {
QString transportText(QNetworkReply::NetworkError error)
{
    // Qt's own error strings can quote the URL (and so a query holding the
    // user's text); the panel gets our wording instead.
    switch (error) {
    case QNetworkReply::ConnectionRefusedError: return QStringLiteral("网络请求失败：连接被拒绝");
    case QNetworkReply::RemoteHostClosedError: return QStringLiteral("网络请求失败：服务器关闭了连接");
    case QNetworkReply::HostNotFoundError: return QStringLiteral("网络请求失败：找不到服务器");
    case QNetworkReply::SslHandshakeFailedError: return QStringLiteral("网络请求失败：安全连接（TLS）校验失败");
    case QNetworkReply::TooManyRedirectsError:
    case QNetworkReply::InsecureRedirectError: return QStringLiteral("网络请求失败：服务器的重定向被拒绝");
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError: return QStringLiteral("网络请求失败：网络不可用");
    default: return QStringLiteral("网络请求失败（错误 %1）").arg(int(error));
    }
}
} // namespace

QCoro::Task<Expected<HttpResponse, HttpFailure>> sendHttp(QNetworkAccessManager &network, HttpOutgoing outgoing)
{
    QNetworkRequest request(outgoing.url);
    for (const auto &[name, value] : std::as_const(outgoing.headers))
        request.setRawHeader(name, value);
    // A key or a signature must never follow a redirect to another origin.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         outgoing.carriesSecret ? QNetworkRequest::SameOriginRedirectPolicy
                                            : QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply *reply = network.sendCustomRequest(request, outgoing.method, outgoing.body);

    bool timedOut = false;
    bool tooLarge = false;
    const qint64 cap = outgoing.maxBodyBytes;
    QPointer<QNetworkReply> guard(reply);
    auto abortIfTooLarge = [guard, cap, &tooLarge](qint64 received) {
        if (guard && received > cap && !tooLarge) {
            tooLarge = true;
            guard->abort();
        }
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, abortIfTooLarge] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid())
            abortIfTooLarge(length.toLongLong());
    });
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                     [abortIfTooLarge](qint64 received, qint64) { abortIfTooLarge(received); });
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, reply, [reply, &timedOut] {
        timedOut = true;
        reply->abort();
    });
    deadline.start(outgoing.timeoutMs);

    co_await reply;
    deadline.stop();
    reply->disconnect(); // the handlers above reference this frame
    reply->deleteLater();

    if (tooLarge)
        co_return unexpected(HttpFailure{HttpFailure::Kind::tooLarge, QStringLiteral("服务器返回的内容过大，已中止")});
    if (timedOut)
        co_return unexpected(HttpFailure{HttpFailure::Kind::timeout, QStringLiteral("网络请求超时")});
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QNetworkReply::NetworkError error = reply->error();
    // An HTTP error status is an answer, not a transport failure.
    if (!status.isValid() && error != QNetworkReply::NoError)
        co_return unexpected(HttpFailure{HttpFailure::Kind::transport, transportText(error)});
    if (error == QNetworkReply::InsecureRedirectError || error == QNetworkReply::TooManyRedirectsError)
        co_return unexpected(HttpFailure{HttpFailure::Kind::transport, transportText(error)});
    HttpResponse response;
    response.status = status.isValid() ? status.toInt() : -1;
    response.body = reply->readAll();
    if (response.body.size() > cap)
        co_return unexpected(HttpFailure{HttpFailure::Kind::tooLarge, QStringLiteral("服务器返回的内容过大，已中止")});
    co_return response;
}
