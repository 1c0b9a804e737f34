#pragma once
// One Quorvel per user. The first process listens on a local socket in a
// folder only the user can enter; later processes hand it their arguments
// (links and files, in order) and exit. Peers of another user id are refused,
// and a message is bounded in size, because any local program can connect.
#include "platform/InstanceMessage.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

class QLocalServer;
class QLocalSocket;

class SingleInstance : public QObject
{
    Q_OBJECT
public:
    enum class Role {
        primary,    // we listen; messages arrive through messageReceived
        forwarded,  // another instance took our arguments; the caller exits 0
        failed      // neither listening nor forwarding worked; the caller runs alone
    };

    // Largest message accepted (all strings together) and the most strings in one.
    static constexpr qsizetype maxMessageBytes = qsizetype(instancemessage::maxMessageBytes);
    static constexpr int maxItems = int(instancemessage::maxItems);

    explicit SingleInstance(const QString &name = QStringLiteral("quorvel"), QObject *parent = nullptr);
    ~SingleInstance() override;

    // Becomes the primary instance or forwards `items` to the running one.
    Role start(const QStringList &items);

    // Stops listening and removes the socket.
    void stop();
    bool isListening() const;

    // The socket path: $XDG_RUNTIME_DIR/quorvel/<name>, else /tmp/quorvel-<uid>/<name>.
    QString socketPath() const { return m_path; }

    // For a second process, before it builds its Qt application: hands
    // `items` to the instance listening under `name` and answers whether it
    // took them. Nothing of the window system is touched on this path, so a
    // forwarding start costs little more than loading the program.
    static bool forwardIfRunning(const QStringList &items, const QString &name = QStringLiteral("quorvel"));

    // Client side, exposed for tests: sends items to the server at `path`;
    // true when the server acknowledged them.
    static bool send(const QString &path, const QStringList &items, int timeoutMs = 3000);

    // Frame helpers, exposed for tests.
    static QByteArray encode(const QStringList &items);
    // The size of the whole frame that starts with `header` (its first 4 bytes:
    // the payload length), or nothing when it announces more than a message
    // may hold. Needs at least 4 bytes.
    static std::optional<qint64> frameSize(const QByteArray &header);
    // Decodes one complete payload (without the length header); nothing when malformed.
    static std::optional<QStringList> decodePayload(const QByteArray &payload);

signals:
    void messageReceived(const QStringList &items);

private:
    bool listen();
    void onNewConnection();
    void onReadyRead(QLocalSocket *socket);

    QString m_path;
    QLocalServer *m_server = nullptr;
};
