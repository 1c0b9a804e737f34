#include "SingleInstance.h"

#include "platform/InstanceMessage.h"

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

constexpr char ack = instancemessage::ack;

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
    return QFile::decodeName(QByteArray::fromStdString(instancemessage::socketFolder()));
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

namespace {

std::vector<std::string> nativeItems(const QStringList &items)
{
    std::vector<std::string> out;
    out.reserve(size_t(items.size()));
    for (const QString &item : items)
        out.push_back(item.toUtf8().toStdString());
    return out;
}

} // namespace

QByteArray SingleInstance::encode(const QStringList &items)
{
    return QByteArray::fromStdString(instancemessage::encode(nativeItems(items)));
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
    // Plain sockets: a second process forwards before it has built any Qt
    // application object, so nothing here may need an event dispatcher.
    return instancemessage::send(QFile::encodeName(path).toStdString(), nativeItems(items), timeoutMs);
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
