// The AI chat and Youdao clients against a scripted HTTP server on 127.0.0.1.
#include "ocr/AIChatClient.h"
#include "ocr/YoudaoTranslateClient.h"

#include "support/LocalHttpServer.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QUrlQuery>

#include <QCoro/QCoroTask>

#include "support/AwaitTask.h"

#include <gtest/gtest.h>

using testsupport::awaitTask;
using testsupport::LocalHttpServer;

namespace {
QStringList g_log;
void collectLog(QtMsgType, const QMessageLogContext &, const QString &message) { g_log << message; }

struct ClientsTest : ::testing::Test {
    QNetworkAccessManager network;
    LocalHttpServer server;
    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        g_log.clear();
        qInstallMessageHandler(collectLog);
    }
    void TearDown() override { qInstallMessageHandler(nullptr); }

    // The clients live as long as the test: a call's coroutine uses its client.
    std::unique_ptr<AIChatClient> chatClient;
    std::unique_ptr<YoudaoTranslateClient> youdaoClient;
    AIChatClient &chat()
    {
        if (!chatClient)
            chatClient = std::make_unique<AIChatClient>(network, AIChatClient::Origins{server.origin(), server.origin()});
        return *chatClient;
    }
    YoudaoTranslateClient &youdao()
    {
        if (!youdaoClient)
            youdaoClient = std::make_unique<YoudaoTranslateClient>(
                network, YoudaoTranslateClient::Origins{server.origin(), server.origin(), server.origin()});
        return *youdaoClient;
    }
    static AIChatClient::Request request(AIProvider provider, const QString &base = QString())
    {
        AIChatClient::Request r;
        r.config.provider = provider;
        r.config.model = QStringLiteral("m1");
        r.systemPrompt = QStringLiteral("translate");
        r.userInput = QStringLiteral("你好世界朋友们");
        r.apiKey = QStringLiteral("sk-secret-123");
        r.customBaseURL = base;
        return r;
    }
    // Form fields of a recorded body, decoded.
    static QList<QPair<QString, QString>> fields(const QByteArray &body)
    {
        QList<QPair<QString, QString>> out;
        for (const QByteArray &pair : body.split('&')) {
            const qsizetype eq = pair.indexOf('=');
            out << qMakePair(QString::fromUtf8(pair.left(eq)), QString::fromUtf8(QByteArray::fromPercentEncoding(pair.mid(eq + 1))));
        }
        return out;
    }
    static QString field(const QByteArray &body, const QString &name)
    {
        for (const auto &[n, v] : fields(body))
            if (n == name)
                return v;
        return {};
    }
};

const QByteArray okYoudao = R"({"errorCode":"0","translation":["你好"]})";
const QByteArray dictionary =
    R"({"ec":{"word":[{"usphone":"ˌserənˈdɪpəti","trs":[{"tr":[{"l":{"i":["n. 机缘巧合"]}}]}]}]}})";
} // namespace

TEST_F(ClientsTest, OpenAICompatibleExchange)
{
    server.enqueue(LocalHttpServer::json(R"({"choices":[{"message":{"content":" 译文 \n"}}]})"));
    auto task = chat().send(request(AIProvider::custom, server.origin() + QStringLiteral("/v1/")));
    const auto reply = awaitTask(task);
    ASSERT_TRUE(reply) << reply.error().userMessage().toStdString();
    EXPECT_EQ(reply.value(), QStringLiteral("译文"));
    ASSERT_EQ(server.requests().size(), 1);
    const auto sent = server.requests().first();
    EXPECT_EQ(sent.method, QByteArray("POST"));
    EXPECT_EQ(sent.path, QByteArray("/v1/chat/completions"));
    EXPECT_EQ(sent.header("Authorization"), QByteArray("Bearer sk-secret-123"));
    EXPECT_EQ(sent.header("Content-Type"), QByteArray("application/json"));
    const QJsonObject body = QJsonDocument::fromJson(sent.body).object();
    EXPECT_EQ(body.value("model").toString(), QStringLiteral("m1"));
    EXPECT_EQ(body.value("messages").toArray().at(1).toObject().value("content").toString(), QStringLiteral("你好世界朋友们"));
    // The test's built-in OpenAI origin is this same host: no thinking switches.
    EXPECT_FALSE(body.contains("enable_thinking"));

    // The built-in provider goes to the built-in origin.
    server.enqueue(LocalHttpServer::json(R"({"choices":[{"message":{"content":"ok"}}]})"));
    auto builtIn = chat().send(request(AIProvider::openAI));
    EXPECT_TRUE(awaitTask(builtIn));
    EXPECT_EQ(server.requests().last().path, QByteArray("/v1/chat/completions"));
}

TEST_F(ClientsTest, AnthropicExchange)
{
    server.enqueue(LocalHttpServer::json(R"({"content":[{"type":"text","text":"Hello"}]})"));
    auto task = chat().send(request(AIProvider::claude));
    const auto reply = awaitTask(task);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply.value(), QStringLiteral("Hello"));
    const auto sent = server.requests().first();
    EXPECT_EQ(sent.path, QByteArray("/v1/messages"));
    EXPECT_EQ(sent.header("x-api-key"), QByteArray("sk-secret-123"));
    EXPECT_EQ(sent.header("anthropic-version"), QByteArray("2023-06-01"));
    EXPECT_TRUE(sent.header("Authorization").isEmpty());
    const QJsonObject body = QJsonDocument::fromJson(sent.body).object();
    EXPECT_EQ(body.value("max_tokens"), QJsonValue(4096));
    EXPECT_EQ(body.value("system").toString(), QStringLiteral("translate"));
}

TEST_F(ClientsTest, AnEchoedKeyReachesNeitherTheLogNorTheError)
{
    server.setHandler([](const LocalHttpServer::Request &r) {
        return LocalHttpServer::json(R"({"error":{"message":"Incorrect API key: )" + r.header("Authorization")
                                         + " for input " + QJsonDocument::fromJson(r.body).object().value("messages")
                                               .toArray().at(1).toObject().value("content").toString().toUtf8()
                                         + R"("}})",
                                     401);
    });
    auto task = chat().send(request(AIProvider::openAI));
    const auto reply = awaitTask(task);
    ASSERT_FALSE(reply);
    const QString shown = reply.error().userMessage();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("AI 请求失败（HTTP 401）：Incorrect API key"))) << shown.toStdString();
    EXPECT_FALSE(shown.contains(QStringLiteral("sk-secret-123")));
    EXPECT_FALSE(shown.contains(QStringLiteral("你好世界朋友们")));
    ASSERT_FALSE(g_log.isEmpty());
    for (const QString &line : std::as_const(g_log)) {
        EXPECT_FALSE(line.contains(QStringLiteral("sk-secret-123"))) << line.toStdString();
        EXPECT_FALSE(line.contains(QStringLiteral("你好世界朋友们"))) << line.toStdString();
    }
}

TEST_F(ClientsTest, ErrorBodiesWithoutMessages)
{
    LocalHttpServer::Reply plain = LocalHttpServer::json(QByteArray(600, 'E'), 500);
    plain.contentType = "text/plain";
    server.enqueue(plain);
    server.enqueue(LocalHttpServer::json(QByteArray(), 404));
    auto first = chat().send(request(AIProvider::openAI));
    EXPECT_EQ(awaitTask(first).error().userMessage(), QStringLiteral("AI 请求失败（HTTP 500）：") + QString(200, QLatin1Char('E')));
    auto second = chat().send(request(AIProvider::openAI));
    EXPECT_EQ(awaitTask(second).error().userMessage(), QStringLiteral("AI 请求失败（HTTP 404）"));
}

TEST_F(ClientsTest, OversizedRepliesAreRefused)
{
    LocalHttpServer::Reply big = LocalHttpServer::json(QByteArray(AIChatClient::maxReplyBytes + 1024, ' '));
    server.enqueue(big);
    big.omitLength = true;
    server.enqueue(big);
    for (int i = 0; i < 2; ++i) {
        auto task = chat().send(request(AIProvider::openAI));
        const auto reply = awaitTask(task);
        ASSERT_FALSE(reply);
        EXPECT_EQ(reply.error().userMessage(), QStringLiteral("服务器返回的内容过大，已中止"));
    }
}

TEST_F(ClientsTest, KeyedRequestsDoNotFollowRedirectsToAnotherOrigin)
{
    LocalHttpServer other;
    ASSERT_TRUE(other.start());
    LocalHttpServer::Reply redirect = LocalHttpServer::json(QByteArray(), 307);
    redirect.headers << qMakePair(QByteArray("Location"), (other.origin() + QStringLiteral("/v1/chat/completions")).toUtf8());
    server.enqueue(redirect);
    auto task = chat().send(request(AIProvider::openAI));
    const auto reply = awaitTask(task);
    EXPECT_FALSE(reply);
    EXPECT_TRUE(other.requests().isEmpty());
}

TEST_F(ClientsTest, YoudaoSignedExchange)
{
    server.enqueue(LocalHttpServer::json(okYoudao));
    const QString text = QStringLiteral("a&b=c 你好，这是一段超过二十个字符的文字 test");
    auto task = youdao().translate(text, QStringLiteral("auto"), QStringLiteral("zh-CHS"), QStringLiteral(" key1 "),
                                   QStringLiteral("secret1\n"));
    const auto result = awaitTask(task);
    ASSERT_TRUE(result) << result.error().userMessage().toStdString();
    EXPECT_EQ(result->translation, QStringLiteral("你好"));
    ASSERT_EQ(server.requests().size(), 1);
    const auto sent = server.requests().first();
    EXPECT_EQ(sent.method, QByteArray("POST"));
    EXPECT_EQ(sent.path, QByteArray("/api"));
    EXPECT_EQ(sent.header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
    QStringList names;
    for (const auto &[name, value] : fields(sent.body))
        names << name;
    EXPECT_EQ(names, (QStringList{"q", "from", "to", "appKey", "salt", "sign", "signType", "curtime"}));
    EXPECT_EQ(field(sent.body, "q"), text); // "&" and "=" did not split the text
    EXPECT_EQ(field(sent.body, "appKey"), QStringLiteral("key1"));
    EXPECT_EQ(field(sent.body, "signType"), QStringLiteral("v3"));
    const QString salt = field(sent.body, "salt");
    EXPECT_EQ(salt.size(), 36);
    EXPECT_EQ(salt, salt.toUpper());
    EXPECT_EQ(field(sent.body, "sign"),
              YoudaoTranslateClient::sign("key1", text, salt, field(sent.body, "curtime"), "secret1"));
    EXPECT_FALSE(sent.body.contains("secret1"));

    // Two calls in the same second carry different salts and signs.
    server.enqueue(LocalHttpServer::json(okYoudao));
    auto again = youdao().translate(text, QStringLiteral("auto"), QStringLiteral("zh-CHS"), "key1", "secret1");
    ASSERT_TRUE(awaitTask(again));
    EXPECT_NE(field(server.requests().last().body, "salt"), salt);
    EXPECT_NE(field(server.requests().last().body, "sign"), field(sent.body, "sign"));
}

TEST_F(ClientsTest, YoudaoKeylessDemoExchange)
{
    server.enqueue(LocalHttpServer::json(okYoudao));
    auto task = youdao().translate(QStringLiteral("Hello world"), std::nullopt, QStringLiteral("zh-CHS"), QStringLiteral("key"), QString());
    ASSERT_TRUE(awaitTask(task));
    const auto sent = server.requests().first();
    EXPECT_EQ(sent.path, QByteArray("/trans"));
    EXPECT_EQ(sent.header("User-Agent"), QByteArray("Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7)"));
    EXPECT_EQ(sent.body, QByteArray("q=Hello%20world&from=auto&to=zh-CHS"));
}

TEST_F(ClientsTest, Youdao102RetriesOnceWithAuto)
{
    server.enqueue(LocalHttpServer::json(R"({"errorCode":"102"})"));
    server.enqueue(LocalHttpServer::json(okYoudao));
    auto task = youdao().translate(QStringLiteral("Send a message"), QStringLiteral("en"), "zh-CHS", {}, {});
    ASSERT_TRUE(awaitTask(task));
    ASSERT_EQ(server.requests().size(), 2);
    EXPECT_EQ(field(server.requests()[0].body, "from"), QStringLiteral("en"));
    EXPECT_EQ(field(server.requests()[1].body, "from"), QStringLiteral("auto"));
    EXPECT_TRUE(g_log.join('\n').contains(QStringLiteral("Youdao 102 with source=en, retrying with auto")));

    server.clear();
    server.enqueue(LocalHttpServer::json(R"({"errorCode":"102"})"));
    server.enqueue(LocalHttpServer::json(R"({"errorCode":"102"})"));
    auto twice = youdao().translate(QStringLiteral("Send a message"), QStringLiteral("en"), "zh-CHS", {}, {});
    EXPECT_EQ(awaitTask(twice).error().userMessage(), QStringLiteral("有道翻译失败：不支持的语言类型（错误码 102）"));
    EXPECT_EQ(server.requests().size(), 2);

    // Without an explicit source nothing is retried.
    server.clear();
    server.enqueue(LocalHttpServer::json(R"({"errorCode":"102"})"));
    auto automatic = youdao().translate(QStringLiteral("Send a message"), std::nullopt, "zh-CHS", {}, {});
    EXPECT_FALSE(awaitTask(automatic));
    EXPECT_EQ(server.requests().size(), 1);
}

TEST_F(ClientsTest, YoudaoHttpFailureIsWordedAsYoudaos)
{
    server.enqueue(LocalHttpServer::json(QByteArray(), 500));
    auto task = youdao().translate(QStringLiteral("two words"), std::nullopt, "zh-CHS", {}, {});
    EXPECT_EQ(awaitTask(task).error().userMessage(), QStringLiteral("有道翻译请求失败（HTTP 500）"));
}

TEST_F(ClientsTest, OnlyASingleWordQueriesTheDictionary)
{
    server.setHandler([](const LocalHttpServer::Request &r) {
        return LocalHttpServer::json(r.path.startsWith("/jsonapi") ? dictionary : okYoudao);
    });
    auto word = youdao().translate(QStringLiteral(" serendipity\n"), QStringLiteral("en"), "zh-CHS", {}, {});
    const auto entry = awaitTask(word);
    ASSERT_TRUE(entry);
    ASSERT_EQ(server.requests().size(), 2);
    EXPECT_EQ(server.requests()[1].method, QByteArray("GET"));
    EXPECT_EQ(server.requests()[1].path, QByteArray("/jsonapi?q=serendipity"));
    EXPECT_EQ(entry->translation, QStringLiteral("你好"));
    EXPECT_EQ(entry->explains, QStringList{QStringLiteral("n. 机缘巧合")});
    EXPECT_EQ(entry->usPhonetic, QStringLiteral("ˌserənˈdɪpəti"));

    for (const QString &text : {QStringLiteral("two words"), QStringLiteral("翻译")}) {
        server.clear();
        auto call = youdao().translate(text, std::nullopt, "zh-CHS", {}, {});
        ASSERT_TRUE(awaitTask(call));
        EXPECT_EQ(server.requests().size(), 1) << text.toStdString();
    }
}

TEST_F(ClientsTest, ASlowDictionaryLeavesThePlainTranslation)
{
    server.setHandler([](const LocalHttpServer::Request &r) {
        LocalHttpServer::Reply reply = LocalHttpServer::json(r.path.startsWith("/jsonapi") ? dictionary : okYoudao);
        if (r.path.startsWith("/jsonapi"))
            reply.delayMs = 6000;
        return reply;
    });
    QElapsedTimer clock;
    clock.start();
    auto task = youdao().translate(QStringLiteral("serendipity"), QStringLiteral("en"), "zh-CHS", {}, {});
    const auto result = awaitTask(task);
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->explains.isEmpty());
    EXPECT_EQ(result->displayText(), QStringLiteral("你好"));
    EXPECT_GE(clock.elapsed(), 4500);
    std::printf("slow dictionary: plain translation after %lld ms\n", qlonglong(clock.elapsed()));
}
