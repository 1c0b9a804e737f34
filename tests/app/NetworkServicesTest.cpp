// The invocation report and the update check against a local HTTP server.
#include "app/InvocationReport.h"
#include "app/UpdaterService.h"
#include "platform/MachineId.h"

#include "LocalHttpServer.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimer>

namespace {
QJsonObject bodyOf(const LocalHttpServer::Request &request)
{
    return QJsonDocument::fromJson(request.body).object();
}

// Lets queued network work run, so that "nothing was sent" is not just "not yet".
void settle()
{
    testsupport::waitUntil([] { return false; }, 300);
}
} // namespace

TEST(InvocationReport, PostsTheCleanedSourceActionTargetAndDevice)
{
    LocalHttpServer server;
    InvocationReporter reporter(server.baseUrl(), true, [] { return std::optional<QString>(QStringLiteral("abc123")); });
    ASSERT_TRUE(reporter.report(QStringLiteral("  Notes App \n"), QStringLiteral("capture:scroll")));
    ASSERT_TRUE(testsupport::waitUntil([&] { return server.requests().size() == 1; }));

    const auto &request = server.requests().first();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, "/api/invoke.php");
    EXPECT_EQ(request.headers.value("content-type"), "application/json");
    EXPECT_FALSE(request.body.contains('\n')); // compact
    const QJsonObject body = bodyOf(request);
    EXPECT_EQ(body.keys(), (QStringList{"action", "device", "source", "target"}));
    EXPECT_EQ(body.value("source").toString(), QStringLiteral("notes app"));
    EXPECT_EQ(body.value("target").toString(), QStringLiteral("quorvel"));
    EXPECT_EQ(body.value("action").toString(), QStringLiteral("capture:scroll"));
    EXPECT_EQ(body.value("device").toString(), QStringLiteral("abc123"));
}

TEST(InvocationReport, WithoutADeviceIdentifierTheBodyHasThreeKeys)
{
    LocalHttpServer server;
    InvocationReporter reporter(server.baseUrl(), true, [] { return std::optional<QString>(); });
    ASSERT_TRUE(reporter.report(QStringLiteral("Raycast"), QStringLiteral("edit")));
    ASSERT_TRUE(testsupport::waitUntil([&] { return server.requests().size() == 1; }));
    EXPECT_EQ(bodyOf(server.requests().first()).keys(), (QStringList{"action", "source", "target"}));
}

TEST(InvocationReport, NothingIsSentForAnEmptySourceOrWithoutAnAcceptableAddress)
{
    LocalHttpServer server;
    InvocationReporter reporter(server.baseUrl(), true);
    EXPECT_FALSE(reporter.report(QStringLiteral(" \t\n"), QStringLiteral("capture:region")));
    EXPECT_FALSE(reporter.report(QString(), QStringLiteral("edit")));

    InvocationReporter unconfigured{QUrl()};
    EXPECT_FALSE(unconfigured.report(QStringLiteral("notes"), QStringLiteral("edit")));
    // Plain http is only for loopback tests; a reporter not told so refuses it.
    InvocationReporter plainHttp(server.baseUrl(), false);
    EXPECT_TRUE(plainHttp.endpoint().isEmpty());
    EXPECT_FALSE(plainHttp.report(QStringLiteral("notes"), QStringLiteral("edit")));
    InvocationReporter remoteHttp(QUrl(QStringLiteral("http://example.com/")), true);
    EXPECT_TRUE(remoteHttp.endpoint().isEmpty());

    settle();
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST(InvocationReport, EndpointAndSourceCleaning)
{
    EXPECT_EQ(InvocationReporter(QUrl(QStringLiteral("https://platform.example/base"))).endpoint(),
              QUrl(QStringLiteral("https://platform.example/base/api/invoke.php")));
    EXPECT_EQ(InvocationReporter(QUrl(QStringLiteral("https://platform.example/"))).endpoint(),
              QUrl(QStringLiteral("https://platform.example/api/invoke.php")));
    EXPECT_EQ(InvocationReporter::cleanSource(QStringLiteral("  MiXeD Case  ")), QStringLiteral("mixed case"));
    EXPECT_EQ(InvocationReporter::cleanSource(QString(500, QLatin1Char('A'))).size(),
              InvocationReporter::maxSourceLength);
}

TEST(MachineId, DeviceIdentifierIsAnAppSpecificHashNeverTheRawId)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("machine-id"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("0123456789abcdef0123456789abcdef\n");
    file.close();

    const auto a = appSpecificMachineId("com.quorvel.Quorvel", path);
    const auto b = appSpecificMachineId("another.app", path);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->size(), 64);
    EXPECT_NE(*a, *b);
    EXPECT_FALSE(a->contains(QStringLiteral("0123456789abcdef")));
    EXPECT_EQ(appSpecificMachineId("com.quorvel.Quorvel", path), a); // stable

    EXPECT_FALSE(appSpecificMachineId("x", dir.filePath(QStringLiteral("missing"))));
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write("not-an-id\n");
    file.close();
    EXPECT_FALSE(appSpecificMachineId("x", path));
}

namespace {
struct UpdateFixture
{
    LocalHttpServer server;
    UpdaterService service;
    QStringList notes;
    QList<QUrl> opened;
    QString outcome;

    explicit UpdateFixture(const QByteArray &document, int status = 200)
        : service(server.baseUrl().resolved(QUrl(QStringLiteral("version.json"))), QStringLiteral("1.2.0"), true)
    {
        server.status = status;
        server.responseBody = document;
        hook();
    }
    void hook()
    {
        service.notify = [this](const QString &text, const QString &icon) { notes << text + "|" + icon; };
        service.openUrl = [this](const QUrl &url) { opened << url; };
        QObject::connect(&service, &UpdaterService::checkFinished, [this](const QString &o) { outcome = o; });
    }
    bool run()
    {
        service.checkForUpdates();
        return testsupport::waitUntil([this] { return !outcome.isEmpty(); });
    }
};
} // namespace

TEST(UpdaterService, ReportsANewerVersionAndOpensOnlyAnHttpsPage)
{
    UpdateFixture newer(R"({"version":"1.10.0","url":"https://example.com/download"})");
    ASSERT_TRUE(newer.run());
    EXPECT_EQ(newer.outcome, QStringLiteral("newer"));
    EXPECT_EQ(newer.notes.size(), 1);
    EXPECT_TRUE(newer.notes.first().startsWith(QStringLiteral("发现新版本 1.10.0")));
    EXPECT_EQ(newer.opened, QList<QUrl>{QUrl(QStringLiteral("https://example.com/download"))});
    EXPECT_EQ(newer.server.requests().first().method, "GET");

    UpdateFixture unsafeLink(R"({"version":"2.0","url":"file:///usr/bin/xterm"})");
    ASSERT_TRUE(unsafeLink.run());
    EXPECT_EQ(unsafeLink.outcome, QStringLiteral("newer"));
    EXPECT_TRUE(unsafeLink.opened.isEmpty());
}

TEST(UpdaterService, TheLaunchCheckOnlyTellsAndNeverOpensTheBrowser)
{
    UpdateFixture newer(R"({"version":"1.10.0","url":"https://example.com/download"})");
    const bool wasOn = newer.service.automaticallyDownloadsUpdates();
    newer.service.setAutomaticallyDownloadsUpdates(true);
    newer.service.checkAtLaunchIfEnabled();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !newer.outcome.isEmpty(); }));
    newer.service.setAutomaticallyDownloadsUpdates(wasOn);
    EXPECT_EQ(newer.outcome, QStringLiteral("newer"));
    EXPECT_TRUE(newer.opened.isEmpty()) << "the browser opened without being asked";
    ASSERT_EQ(newer.notes.size(), 1);
    EXPECT_TRUE(newer.notes.first().contains(QStringLiteral("检查更新…")));
}

TEST(UpdaterService, CurrentAndFailedChecksAreReportedToTheUser)
{
    UpdateFixture current(R"({"version":"1.2.0"})");
    ASSERT_TRUE(current.run());
    EXPECT_EQ(current.outcome, QStringLiteral("current"));
    EXPECT_EQ(current.notes, QStringList{QStringLiteral("已是最新版本|checkmark.circle")});

    UpdateFixture broken("<html>not json</html>");
    ASSERT_TRUE(broken.run());
    EXPECT_EQ(broken.outcome, QStringLiteral("failed"));
    EXPECT_EQ(broken.notes.size(), 1);
    EXPECT_TRUE(broken.notes.first().endsWith(QStringLiteral("|xmark.circle")));

    UpdateFixture serverError(R"({"version":"9.0"})", 500);
    ASSERT_TRUE(serverError.run());
    EXPECT_EQ(serverError.outcome, QStringLiteral("failed"));
}

TEST(UpdaterService, UnconfiguredServiceIsOffAndSendsNothing)
{
    LocalHttpServer server;
    EXPECT_FALSE(UpdaterService(QUrl(), QStringLiteral("1.0")).isConfigured());
    UpdaterService plainHttp(server.baseUrl(), QStringLiteral("1.0"), false);
    EXPECT_FALSE(plainHttp.isConfigured());
    plainHttp.checkForUpdates();
    settle();
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_TRUE(UpdaterService(QUrl(QStringLiteral("https://updates.example/v.json")), QStringLiteral("1.0")).isConfigured());
}
