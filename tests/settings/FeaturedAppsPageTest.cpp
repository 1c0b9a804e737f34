// The featured-apps page against a server on 127.0.0.1: the list, every way
// the load fails, the retry, the icon rule and the row's links.
#include "settings/FeaturedAppsPage.h"
#include "support/LocalHttpServer.h"
#include "support/TestSupport.h"

#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using testsupport::LocalHttpServer;
using Reply = LocalHttpServer::Reply;

Reply reply(int status, const QByteArray &body, int delayMs = 0)
{
    Reply r;
    r.status = status;
    r.body = body;
    r.delayMs = delayMs;
    return r;
}

bool asked(const LocalHttpServer &server, const QByteArray &path)
{
    for (const auto &r : server.requests())
        if (r.path == path)
            return true;
    return false;
}

QByteArray pngBytes()
{
    QImage image(64, 64, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

struct PageFixture {
    LocalHttpServer server;
    QUrl origin;
    QList<QUrl> opened;
    std::unique_ptr<FeaturedAppsPage> page;

    PageFixture()
    {
        EXPECT_TRUE(server.start());
        origin = QUrl(server.origin() + QLatin1Char('/'));
    }
    void open(int timeoutMs = 10000, bool chinese = true)
    {
        FeaturedAppsPage::Options options{origin, [this](const QUrl &u) { opened << u; }, true, chinese,
                                          timeoutMs};
        page = std::make_unique<FeaturedAppsPage>(options);
        page->resize(700, 500);
        page->show();
    }
    bool settled()
    {
        return testsupport::waitUntil([this] { return page->loadState() != FeaturedAppsPage::LoadState::loading; },
                                      15000);
    }
    QStringList texts() const
    {
        QStringList out;
        for (QLabel *l : page->findChildren<QLabel *>())
            out << l->text();
        return out;
    }
    QList<FeaturedAppRow *> rows() const { return page->findChildren<FeaturedAppRow *>(); }
};

const QByteArray kList = R"j({"ok":true,"apps":[
  {"slug":"alpha","name_zh":"甲应用","name_en":"Alpha","intro_zh":"甲的简介","stars":"4","badge_zh":"新",
   "icon":"ICON/alpha.png","homepage_zh":"https://example.com/alpha","download_url":"ftp://example.com/alpha.zip"},
  {"slug":"broken"},
  {"slug":"beta","name_zh":"乙应用","stars":9,"icon":"http://localhost:PORT/beta.png",
   "homepage_zh":"javascript:alert(1)","download_url":"https://example.com/beta.zip"}]})j";

const QString kFailure = QStringLiteral("暂时无法加载应用列表，请检查网络。");

} // namespace

TEST(FeaturedAppsPage, ShowsTheListWithIconsOverAllowedAddressesOnly)
{
    PageFixture f;
    const QByteArray list = QByteArray(kList)
                                .replace("ICON/", f.origin.toString().toUtf8())
                                .replace("PORT", QByteArray::number(f.origin.port()));
    const QByteArray png = pngBytes();
    f.server.setHandler([&](const LocalHttpServer::Request &r) {
        if (r.path == "/api/apps.php?exclude=quorvel")
            return reply(200, list);
        if (r.path == "/alpha.png" || r.path == "/beta.png")
            return reply(200, png);
        return reply(404, {});
    });
    f.open();
    ASSERT_TRUE(f.settled());
    ASSERT_EQ(f.page->loadState(), FeaturedAppsPage::LoadState::loaded);
    const auto rows = f.rows();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0]->app().slug, "alpha");
    EXPECT_EQ(rows[1]->app().slug, "beta");
    EXPECT_TRUE(f.texts().contains("甲应用"));
    EXPECT_TRUE(f.texts().contains("★★★★"));
    EXPECT_TRUE(f.texts().contains("★★★★★"));
    EXPECT_TRUE(testsupport::waitUntil([&] { return rows[0]->hasIcon(); }, 10000));
    // "localhost" is not the loopback address the test allows: that icon is
    // never asked for.
    QTest::qWait(200);
    EXPECT_FALSE(asked(f.server, "/beta.png"));
    EXPECT_FALSE(rows[1]->hasIcon());
    EXPECT_FALSE(f.texts().contains("已安装"));

    // Clicks: the row opens its homepage; "免费下载" falls back from ftp to it.
    EXPECT_EQ(rows[0]->toolTip(), "https://example.com/alpha");
    QTest::mouseClick(rows[0], Qt::LeftButton, {}, QPoint(60, 10));
    auto *download = rows[0]->findChild<QPushButton *>();
    ASSERT_TRUE(download);
    EXPECT_EQ(download->text(), "免费下载");
    download->click();
    // A javascript: homepage: no tooltip, the row click does nothing; the
    // button still downloads.
    EXPECT_EQ(rows[1]->toolTip(), "");
    QTest::mouseClick(rows[1], Qt::LeftButton, {}, QPoint(60, 10));
    rows[1]->findChild<QPushButton *>()->click();
    EXPECT_EQ(f.opened, (QList<QUrl>{QUrl("https://example.com/alpha"), QUrl("https://example.com/alpha"),
                                     QUrl("https://example.com/beta.zip")}));
    EXPECT_TRUE(f.texts().contains("同一位开发者的其他应用。"));
}

TEST(FeaturedAppsPage, EnglishTextsFallBackToChinese)
{
    PageFixture f;
    f.server.setHandler([](const LocalHttpServer::Request &) { return reply(200, kList); });
    f.open(10000, /*chinese=*/false);
    ASSERT_TRUE(f.settled());
    EXPECT_TRUE(f.texts().contains("Alpha"));
    EXPECT_TRUE(f.texts().contains("乙应用"));
    EXPECT_TRUE(f.texts().contains("甲的简介"));
}

TEST(FeaturedAppsPage, EveryFailedLoadShowsTheRetryView)
{
    const struct {
        const char *name;
        Reply reply;
    } cases[] = {
        {"204", reply(204, {})},
        {"500", reply(500, R"({"ok":true,"apps":[]})")},
        {"bad JSON", reply(200, "{\"ok\":tru")},
        {"ok false", reply(200, R"({"ok":false,"apps":[{"slug":"a","name_zh":"甲"}]})")},
        {"no ok", reply(200, R"({"apps":[]})")},
        {"over 1 MiB", reply(200, "{\"ok\":true,\"apps\":[],\"pad\":\"" + QByteArray(1024 * 1024, 'x') + "\"}")},
    };
    for (const auto &c : cases) {
        PageFixture f;
        f.server.setHandler([&](const LocalHttpServer::Request &) { return c.reply; });
        f.open();
        ASSERT_TRUE(f.settled()) << c.name;
        EXPECT_EQ(f.page->loadState(), FeaturedAppsPage::LoadState::failed) << c.name;
        EXPECT_TRUE(f.texts().contains(kFailure)) << c.name;
        EXPECT_TRUE(f.rows().isEmpty()) << c.name;
    }
}

TEST(FeaturedAppsPage, TimeoutThenRetryLoads)
{
    PageFixture f;
    int calls = 0;
    f.server.setHandler([&](const LocalHttpServer::Request &) {
        ++calls;
        return reply(200, R"({"ok":true,"apps":[]})", calls == 1 ? 3000 : 0);
    });
    f.open(/*timeoutMs=*/400);
    ASSERT_TRUE(f.settled());
    ASSERT_EQ(f.page->loadState(), FeaturedAppsPage::LoadState::failed);
    QPushButton *retry = nullptr;
    for (QPushButton *b : f.page->findChildren<QPushButton *>())
        if (b->text() == "重试")
            retry = b;
    ASSERT_TRUE(retry);
    retry->click();
    ASSERT_TRUE(testsupport::waitUntil([&] { return calls == 2; }, 10000));
    ASSERT_TRUE(f.settled());
    EXPECT_EQ(f.page->loadState(), FeaturedAppsPage::LoadState::loaded);
    EXPECT_EQ(f.page->attempt(), 1);
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(f.texts().contains("暂无推荐应用。"));
}

TEST(FeaturedAppsPage, NoPlatformAddressAsksNothing)
{
    FeaturedAppsPage empty({QUrl(), {}, false, true});
    EXPECT_EQ(empty.loadState(), FeaturedAppsPage::LoadState::loaded);
    // An http address outside the loopback is never asked either.
    LocalHttpServer server;
    ASSERT_TRUE(server.start());
    FeaturedAppsPage plain({QUrl(server.origin()), {}, /*allowLoopbackHttp=*/false, true});
    QTest::qWait(200);
    EXPECT_TRUE(server.requests().isEmpty());
    for (FeaturedAppsPage *page : {&empty, &plain}) {
        QStringList texts;
        for (QLabel *l : page->findChildren<QLabel *>())
            texts << l->text();
        EXPECT_TRUE(texts.contains("暂无推荐应用。"));
    }
}

TEST(FeaturedAppsPage, IconDecodeRefusesHugePictures)
{
    EXPECT_EQ(decodeFeaturedIcon(pngBytes(), 80).size(), QSize(80, 80));
    EXPECT_TRUE(decodeFeaturedIcon("not a picture", 80).isNull());
    QImage huge(5000, 10, QImage::Format_Mono);
    huge.fill(0);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    huge.save(&buffer, "PNG");
    EXPECT_TRUE(decodeFeaturedIcon(bytes, 80).isNull());
}
