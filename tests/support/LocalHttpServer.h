#pragma once
// A small HTTP/1.1 server on 127.0.0.1 inside the test process, for the
// network clients: records every request (method, path with query, headers,
// body) and answers with scripted replies, optionally late, oversized or
// without a length.
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QString>
#include <QTcpServer>
#include <functional>

namespace testsupport {

class LocalHttpServer : public QObject
{
public:
    struct Request {
        QByteArray method;
        QByteArray path;                   // with the query, as sent
        QMap<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;
        QByteArray header(const QByteArray &name) const { return headers.value(name.toLower()); }
    };
    struct Reply {
        int status = 200;
        QByteArray body;
        QByteArray contentType = "application/json";
        QList<QPair<QByteArray, QByteArray>> headers;
        int delayMs = 0;
        // Sends the body without Content-Length, ending it by closing.
        bool omitLength = false;
    };

    explicit LocalHttpServer(QObject *parent = nullptr);
    // Listens on 127.0.0.1 with a free port.
    bool start();
    // "http://127.0.0.1:<port>".
    QString origin() const;

    // Replies are used in order; when none is queued the handler answers
    // (default: 404 with an empty body).
    void enqueue(const Reply &reply) { m_queue << reply; }
    void setHandler(std::function<Reply(const Request &)> handler) { m_handler = std::move(handler); }

    const QList<Request> &requests() const { return m_requests; }
    void clear() { m_requests.clear(); m_queue.clear(); }
    // Spins the event loop until `count` requests arrived.
    bool waitForRequests(int count, int timeoutMs = 10000) const;

    static Reply json(const QByteArray &body, int status = 200);

private:
    void serve(QTcpSocket *socket);
    void answer(QTcpSocket *socket, const Request &request);

    QTcpServer m_server;
    QList<Request> m_requests;
    QList<Reply> m_queue;
    std::function<Reply(const Request &)> m_handler;
};

} // namespace testsupport
