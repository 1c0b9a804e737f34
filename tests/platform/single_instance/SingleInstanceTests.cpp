// The single-instance socket (forwarding, bounds, stale sockets, the private
// folder).
#include "platform/InstanceMessage.h"
#include "platform/SingleInstance.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

#include <QThread>
#include <atomic>
#include <memory>
#include <csignal>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class SingleInstanceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_oldRuntime = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", m_dir.path().toUtf8());
    }
    void TearDown() override { qputenv("XDG_RUNTIME_DIR", m_oldRuntime); }

    // The client blocks until the server answers, so it runs on another thread
    // while this one spins the event loop for the server.
    bool sendFromThread(const QString &path, const QStringList &items)
    {
        std::atomic<int> result{-1};
        std::unique_ptr<QThread> thread(QThread::create([&] { result = SingleInstance::send(path, items) ? 1 : 0; }));
        thread->start();
        testsupport::waitUntil([&] { return thread->isFinished(); }, 8000);
        thread->wait();
        return result == 1;
    }

    QTemporaryDir m_dir;
    QByteArray m_oldRuntime;
};

} // namespace

TEST(SingleInstanceFrames, RoundTripAndMalformedPayloads)
{
    const QList<QStringList> lists = {{}, {""}, {"quorvel://capture?mode=scroll", "/tmp/照片 1.png", ""}};
    for (const QStringList &items : lists) {
        const QByteArray frame = SingleInstance::encode(items);
        const quint32 length = qFromBigEndian<quint32>(frame.constData());
        EXPECT_EQ(frame.size(), 8 + qsizetype(length));
        EXPECT_EQ(SingleInstance::decodePayload(frame.mid(4)), items);
    }
    QByteArray twoItemsClaimedThree(4, '\0');
    qToBigEndian<quint32>(3, twoItemsClaimedThree.data());
    EXPECT_FALSE(SingleInstance::decodePayload(twoItemsClaimedThree + "a\0b").has_value());
    QByteArray tooMany(4, '\0');
    qToBigEndian<quint32>(SingleInstance::maxItems + 1, tooMany.data());
    EXPECT_FALSE(SingleInstance::decodePayload(tooMany).has_value());
    EXPECT_FALSE(SingleInstance::decodePayload("ab").has_value());
}

TEST_F(SingleInstanceTest, SecondInstanceForwardsItsItemsInOrder)
{
    SingleInstance first(QStringLiteral("t1"));
    ASSERT_EQ(first.start({}), SingleInstance::Role::primary);
    const QString folder = QFileInfo(first.socketPath()).absolutePath();
    EXPECT_EQ(folder, m_dir.path() + "/quorvel");
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    QList<QStringList> received;
    QObject::connect(&first, &SingleInstance::messageReceived, [&](const QStringList &items) { received.append(items); });
    const QStringList items = {"quorvel://capture?mode=scroll&x-source=Notes", "/tmp/a b.png"};
    std::atomic<int> role{-1};
    std::unique_ptr<QThread> thread(QThread::create([&] {
        SingleInstance other(QStringLiteral("t1"));
        role = int(other.start(items));
    }));
    thread->start();
    ASSERT_TRUE(testsupport::waitUntil([&] { return thread->isFinished(); }, 8000));
    thread->wait();
    EXPECT_EQ(role, int(SingleInstance::Role::forwarded));
    ASSERT_TRUE(testsupport::waitUntil([&] { return !received.isEmpty(); }));
    EXPECT_EQ(received, QList<QStringList>{items});
    EXPECT_TRUE(first.isListening());  // the second one did not take over
}

// The early hand-over of a second start, before it has any Qt application:
// it reaches the listener, and with no listener (or only a stale socket) it
// reports failure at once so the process goes on to start as the first.
TEST_F(SingleInstanceTest, ForwardIfRunningHandsOverOnlyToAListener)
{
    EXPECT_FALSE(SingleInstance::forwardIfRunning({"quorvel://capture"}, QStringLiteral("t5")));
    // A file left where the socket was: nobody answers on it.
    ASSERT_TRUE(QDir().mkpath(m_dir.path() + "/quorvel"));
    QFile stale(m_dir.path() + "/quorvel/t5");
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();
    EXPECT_FALSE(SingleInstance::forwardIfRunning({"quorvel://capture"}, QStringLiteral("t5")));

    SingleInstance first(QStringLiteral("t5"));
    ASSERT_EQ(first.start({}), SingleInstance::Role::primary);
    QList<QStringList> received;
    QObject::connect(&first, &SingleInstance::messageReceived, [&](const QStringList &items) { received.append(items); });
    const QStringList items = {"quorvel://capture", "/tmp/照片 1.png"};
    std::atomic<int> forwarded{-1};
    std::unique_ptr<QThread> thread(QThread::create([&] { forwarded = SingleInstance::forwardIfRunning(items, QStringLiteral("t5")) ? 1 : 0; }));
    thread->start();
    ASSERT_TRUE(testsupport::waitUntil([&] { return thread->isFinished(); }, 8000));
    thread->wait();
    EXPECT_EQ(forwarded, 1);
    EXPECT_EQ(received, QList<QStringList>{items});
}

TEST_F(SingleInstanceTest, OversizedOrUnfinishedMessagesAreDropped)
{
    SingleInstance server(QStringLiteral("t2"));
    ASSERT_EQ(server.start({}), SingleInstance::Role::primary);
    int messages = 0;
    QObject::connect(&server, &SingleInstance::messageReceived, [&] { ++messages; });

    // Too large for the bound: the client cannot send it, and a raw header
    // announcing it makes the server hang up.
    const QStringList big = {QString(SingleInstance::maxMessageBytes + 1, QLatin1Char('x'))};
    EXPECT_FALSE(sendFromThread(server.socketPath(), big));
    QLocalSocket raw;
    raw.connectToServer(server.socketPath());
    ASSERT_TRUE(raw.waitForConnected(2000));
    QByteArray header(8, '\0');
    qToBigEndian<quint32>(100 * 1024 * 1024, header.data());
    raw.write(header);
    raw.flush();
    EXPECT_TRUE(testsupport::waitUntil([&] { return raw.state() == QLocalSocket::UnconnectedState; }, 3000));

    // A normal message still gets through afterwards.
    EXPECT_TRUE(sendFromThread(server.socketPath(), {"quorvel://capture"}));
    EXPECT_TRUE(testsupport::waitUntil([&] { return messages == 1; }));
}

TEST_F(SingleInstanceTest, StaleSocketIsReplacedAndStopFreesThePath)
{
    // A socket file left by a crashed instance: nobody listens on it.
    QDir().mkpath(m_dir.path() + "/quorvel");
    {
        QLocalServer dead;
        ASSERT_TRUE(dead.listen(m_dir.path() + "/quorvel/t3"));
        // Closing a QLocalServer removes its file; put a plain file in its place.
    }
    QFile stale(m_dir.path() + "/quorvel/t3");
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();

    SingleInstance first(QStringLiteral("t3"));
    ASSERT_EQ(first.start({}), SingleInstance::Role::primary);
    first.stop();
    SingleInstance next(QStringLiteral("t3"));
    EXPECT_EQ(next.start({}), SingleInstance::Role::primary);
}

TEST_F(SingleInstanceTest, RefusesAFolderOpenToOthers)
{
    // Someone else's (or a too open) folder in place of ours is not used silently:
    // we tighten a folder we own, and refuse a symlink.
    const QString target = m_dir.path() + "/elsewhere";
    QDir().mkpath(target);
    ASSERT_TRUE(QFile::link(target, m_dir.path() + "/quorvel"));
    SingleInstance linked(QStringLiteral("t4"));
    EXPECT_EQ(linked.start({}), SingleInstance::Role::failed);
    ASSERT_EQ(::unlink(QFile::encodeName(m_dir.path() + "/quorvel").constData()), 0);

    QDir().mkpath(m_dir.path() + "/quorvel");
    ::chmod(QFile::encodeName(m_dir.path() + "/quorvel").constData(), 0777);
    SingleInstance open(QStringLiteral("t4"));
    EXPECT_EQ(open.start({}), SingleInstance::Role::primary);
    struct stat st {};
    ::stat(QFile::encodeName(m_dir.path() + "/quorvel").constData(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(SingleInstanceTest, LinksGoOnlyToAListenerOfTheSameUser)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to listen as another user";
    // Someone else got to the path first (the shared /tmp fallback): an
    // answering listener of another user receives nothing from us.
    const std::string path = (m_dir.path() + "/other").toStdString();
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr {};
        addr.sun_family = AF_UNIX;
        std::memcpy(addr.sun_path, path.c_str(), path.size());
        if (::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 || ::chmod(path.c_str(), 0777) != 0
            || ::setuid(65534) != 0 || ::listen(fd, 1) != 0)
            ::_exit(1);
        (void)!::write(ready[1], "r", 1);
        // Takes whatever comes and acknowledges it, as our app would.
        const int peer = ::accept(fd, nullptr, nullptr);
        char buffer[256];
        (void)!::read(peer, buffer, sizeof buffer);
        (void)!::write(peer, "K", 1);
        ::sleep(5);
        ::_exit(0);
    }
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    EXPECT_FALSE(instancemessage::send(path, {"quorvel://capture"}, 2000));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ::close(ready[0]);
    ::close(ready[1]);
}
