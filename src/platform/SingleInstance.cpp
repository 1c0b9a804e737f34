#include "SingleInstance.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLoggingCategory>
#include <QTimer>
#include <QtEndian>

#include <sys/socket.h>
#include <sys/time.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <cstring>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

Q_LOGGING_CATEGORY(lcSingleInstance, "com.quorvel.Quorvel.SingleInstance")

namespace {

constexpr char ack = 'K';

// A folder that only we can enter: created 0700 when missing, and refused
// when it is a symlink, belongs to someone else or is open to others.
bool ensurePrivateDir(const QString &dir)
{
    const QByteArray native = QFile::encodeName(dir);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat st {};
    if (::lstat(native.constData(), &st) != 0)
        return false;
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        return false;
    if ((st.st_mode & 0077) != 0 && ::chmod(native.constData(), 0700) != 0)
        return false;
    return true;
}

QString socketFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir())
        return runtime + QStringLiteral("/quorvel");
    return QStringLiteral("/tmp/quorvel-%1").arg(::getuid());
}

// Whether a server answers on `path` (a refused connection means a socket
// left behind by an instance that is gone).
bool serverAnswers(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    sockaddr_un addr {};
    if (native.size() >= qsizetype(sizeof(addr.sun_path)))
        return false;
    addr.sun_family = AF_UNIX;
    memcpy(addr.sun_path, native.constData(), size_t(native.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)) == 0;
    ::close(fd);
    return ok;
}

bool peerIsSameUser(QLocalSocket *socket)
{
    struct ucred cred {};
    socklen_t len = sizeof(cred);
    const auto fd = socket->socketDescriptor();
    if (fd < 0 || ::getsockopt(int(fd), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0)
        return false;
    return cred.uid == ::getuid();
}

} // namespace

SingleInstance::SingleInstance(const QString &name, QObject *parent)
    : QObject(parent), m_path(socketFolder() + QLatin1Char('/') + name)
{
}

SingleInstance::~SingleInstance()
{
    stop();
}

bool SingleInstance::isListening() const
{
    return m_server && m_server->isListening();
}

QByteArray SingleInstance::encode(const QStringList &items)
{
    QByteArray payload;
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (i)
            payload.append('\0');
        // Arguments never hold NUL; drop one rather than split the item.
        payload.append(items[i].toUtf8().replace('\0', QByteArray()));
    }
    QByteArray frame(4, Qt::Uninitialized);
    qToBigEndian<quint32>(quint32(payload.size()), frame.data());
    // An empty list and a list of one empty text differ: mark the count.
    QByteArray count(4, Qt::Uninitialized);
    qToBigEndian<quint32>(quint32(items.size()), count.data());
    return frame + count + payload;
}

std::optional<qint64> SingleInstance::frameSize(const QByteArray &header)
{
    if (header.size() < 4)
        return std::nullopt;
    const quint32 length = qFromBigEndian<quint32>(header.constData());
    if (length > quint32(maxMessageBytes))
        return std::nullopt;
    // Length, item count, payload.
    return 4 + 4 + qint64(length);
}

std::optional<QStringList> SingleInstance::decodePayload(const QByteArray &data)
{
    if (data.size() < 4)
        return std::nullopt;
    const quint32 count = qFromBigEndian<quint32>(data.constData());
    const QByteArray payload = data.mid(4);
    if (count > quint32(maxItems))
        return std::nullopt;
    if (count == 0)
        return payload.isEmpty() ? std::optional<QStringList>(QStringList()) : std::nullopt;
    const QList<QByteArray> parts = payload.split('\0');
    if (parts.size() != qsizetype(count))
        return std::nullopt;
    QStringList items;
    items.reserve(parts.size());
    for (const QByteArray &part : parts)
        items.append(QString::fromUtf8(part));
    return items;
}

bool SingleInstance::listen()
{
    if (!ensurePrivateDir(QFileInfo(m_path).absolutePath())) {
        qCWarning(lcSingleInstance) << "Socket folder is not private:" << QFileInfo(m_path).absolutePath();
        return false;
    }
    auto *server = new QLocalServer(this);
    // No socket options: with them Qt binds elsewhere and renames the socket
    // into place, silently replacing a running instance's socket. The folder
    // is private already.
    server->setMaxPendingConnections(16);
    if (!server->listen(m_path)) {
        delete server;
        return false;
    }
    m_server = server;
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::onNewConnection);
    return true;
}

SingleInstance::Role SingleInstance::start(const QStringList &items)
{
    if (listen())
        return Role::primary;
    // Someone answers on the path: a running instance, or a stale socket.
    if (!serverAnswers(m_path)) {
        QLocalServer::removeServer(m_path);
        if (listen())
            return Role::primary;
        qCWarning(lcSingleInstance) << "Cannot listen on" << m_path;
        return Role::failed;
    }
    return send(m_path, items) ? Role::forwarded : Role::failed;
}

void SingleInstance::stop()
{
    if (m_server) {
        m_server->close();
        delete m_server;
        m_server = nullptr;
    }
}

bool SingleInstance::send(const QString &path, const QStringList &items, int timeoutMs)
{
    const QByteArray frame = encode(items);
    if (frame.size() - 8 > maxMessageBytes || items.size() > maxItems)
        return false;
    // Plain sockets: a second process forwards before it has built any Qt
    // application object, so nothing here may need an event dispatcher.
    const QByteArray native = QFile::encodeName(path);
    sockaddr_un addr {};
    if (native.size() >= qsizetype(sizeof(addr.sun_path)))
        return false;
    addr.sun_family = AF_UNIX;
    memcpy(addr.sun_path, native.constData(), size_t(native.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    // The connect (waiting while the listener's queue is full), each send
    // and the wait for the answer are each bounded by the timeout.
    const timeval limit{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    bool ok = ::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)) == 0;
    for (qsizetype sent = 0; ok && sent < frame.size();) {
        const ssize_t n = ::send(fd, frame.constData() + sent, size_t(frame.size() - sent), MSG_NOSIGNAL);
        if (n > 0)
            sent += n;
        else if (!(n < 0 && errno == EINTR))
            ok = false;
    }
    char answer = 0;
    ssize_t got = -1;
    while (ok && (got = ::recv(fd, &answer, 1, 0)) < 0 && errno == EINTR) {
    }
    ::close(fd);
    return ok && got == 1 && answer == ack;
}

bool SingleInstance::forwardIfRunning(const QStringList &items, const QString &name)
{
    return send(socketFolder() + QLatin1Char('/') + name, items);
}

void SingleInstance::onNewConnection()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        if (!peerIsSameUser(socket)) {
            qCWarning(lcSingleInstance) << "Refused a connection from another user";
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // A peer that never finishes its message is dropped, so it cannot pile up.
        QTimer::singleShot(5000, socket, [socket] { socket->abort(); socket->deleteLater(); });
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (socket->bytesAvailable() > 0)
            onReadyRead(socket);
    }
}

void SingleInstance::onReadyRead(QLocalSocket *socket)
{
    if (socket->bytesAvailable() < 4)
        return;
    const QByteArray header = socket->peek(4);
    const auto total = frameSize(header);
    if (!total) {
        qCWarning(lcSingleInstance) << "Refused an oversized message of"
                                    << qFromBigEndian<quint32>(header.constData()) << "bytes";
        socket->abort();
        return;
    }
    if (socket->bytesAvailable() < *total)
        return;
    socket->read(4);
    const auto items = decodePayload(socket->read(*total - 4));
    if (!items) {
        qCWarning(lcSingleInstance) << "Refused a malformed message";
        socket->abort();
        return;
    }
    socket->write(QByteArray(1, ack));
    socket->flush();
    socket->disconnectFromServer();
    emit messageReceived(*items);
}
