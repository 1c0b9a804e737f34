// Translation in the result panel's model: the runner's guard, the engines'
// choice and titles, the system engine's request, tick and watchdog, and the
// translation of selected text, with fake engines and a local HTTP server.
#include "core/SecretStore.h"
#include "core/SettingsManager.h"
#include "core/UserDefaults.h"
#include "ocr/AIChatClient.h"
#include "ocr/AIResultModel.h"
#include "ocr/PanelTranslation.h"
#include "ocr/SelectionTranslation.h"
#include "ocr/SystemTranslator.h"
#include "ocr/YoudaoTranslateClient.h"

#include "support/LocalHttpServer.h"
#include "support/TestSupport.h"

#include <QNetworkAccessManager>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>

#include <QCoro/QCoroTimer>

#include <gtest/gtest.h>

using testsupport::LocalHttpServer;
using testsupport::waitUntil;
using namespace std::chrono_literals;

namespace {
// An engine that answers only when the test says so.
class FakeSystemTranslator : public SystemTranslator
{
public:
    // When false, isAvailable reports the engine as unusable.
    bool available = true;
    // Completion callbacks in call order; nothing answers until the test calls one, so a request
    // stays in flight as long as the test wants.
    QList<std::function<void(AIResultModel::TranslationOutcome)>> pending;
    // Target language code of each translate call, in order.
    QStringList targets;
    bool isAvailable() const override { return available; }
    // Records the target and keeps the callback without ever calling it, so the answer, and its
    // timing, is up to the test.
    void translate(const QString &, const std::optional<QString> &, const QString &target,
                   std::function<void(AIResultModel::TranslationOutcome)> done) override
    {
        targets << target;
        pending << std::move(done);
    }
};

// Resolves with the given outcome after the delay through a QCoro timer, so the event loop keeps
// running while the translation is pending.
QCoro::Task<AIResultModel::TranslationOutcome> answerAfter(std::chrono::milliseconds delay,
                                                           AIResultModel::TranslationOutcome outcome)
{
    auto wait = QCoro::sleepFor(delay);
    co_await wait;
    co_return outcome;
}
} // namespace

TEST(TranslationRunner, DropsARequestWhileOneRunsAndKeepsTheOldResultOnError)
{
    auto model = AIResultModel::fromText(QStringLiteral("Hello"));
    // The run is shown as processing at once with its label, while its coroutine waits 50 ms.
    model->runTranslation("A（中文）", "A…", [] { return answerAfter(50ms, QStringLiteral("第一")); });
    EXPECT_TRUE(model->isProcessing());
    EXPECT_EQ(model->processingLabel(), QStringLiteral("A…"));
    bool secondRan = false;
    // Started while the first run is still pending, this run is dropped before its factory is
    // called, so secondRan stays false.
    model->runTranslation("B", "B…", [&secondRan] {
        secondRan = true;
        return answerAfter(0ms, QStringLiteral("x"));
    });
    EXPECT_FALSE(secondRan);
    ASSERT_TRUE(waitUntil([&] { return !model->isProcessing(); }));
    // The finished run sets both the result text and the title it was started with.
    EXPECT_EQ(model->resultText(), QStringLiteral("第一"));
    EXPECT_EQ(model->resultTitle(), QStringLiteral("A（中文）"));

    // A run that fails leaves the error line empty until it ends, then shows the error's
    // description while the earlier result and title stay on show.
    model->runTranslation("C", "C…", [] {
        return answerAfter(10ms, unexpected(AIFailure(AIServiceError::notConfigured())));
    });
    EXPECT_FALSE(model->errorText().has_value());
    ASSERT_TRUE(waitUntil([&] { return !model->isProcessing(); }));
    EXPECT_EQ(model->errorText(), AIServiceError::notConfigured().errorDescription());
    EXPECT_EQ(model->resultText(), QStringLiteral("第一"));
    EXPECT_EQ(model->resultTitle(), QStringLiteral("A（中文）"));

    // A new run clears the error line while it runs.
    model->runTranslation("D", "D…", [] { return answerAfter(10ms, QStringLiteral("d")); });
    EXPECT_FALSE(model->errorText().has_value());
    ASSERT_TRUE(waitUntil([&] { return !model->isProcessing(); }));

    // With empty text the runner starts nothing, so the model never shows as processing.
    auto empty = AIResultModel::fromText(QString());
    empty->runTranslation("E", "E…", [] { return answerAfter(0ms, QStringLiteral("e")); });
    EXPECT_FALSE(empty->isProcessing());
}

TEST(SystemTranslationLogic, RequestTickAndAnswer)
{
    auto fake = std::make_shared<FakeSystemTranslator>();
    // The second argument is the watchdog time in milliseconds; 5000 ms is long enough that it
    // never fires during this test.
    SystemTranslation system(fake, 5000);
    auto model = AIResultModel::fromText(QStringLiteral("截图工具"));
    system.start(model, QStringLiteral("zh-Hans"));
    ASSERT_TRUE(model->systemTranslationRequest().has_value());
    // Source zh-Hans gives target en and the title 机翻译文（English）; the tick counts requests
    // started, so the first one is 1.
    EXPECT_EQ(model->systemTranslationRequest()->targetCode, QStringLiteral("en"));
    EXPECT_EQ(model->systemTranslationRequest()->sourceCode, QStringLiteral("zh-Hans"));
    EXPECT_EQ(model->systemTranslationRequest()->title, QStringLiteral("机翻译文（English）"));
    EXPECT_EQ(model->systemTranslationTick(), 1);
    EXPECT_EQ(model->processingLabel(), QStringLiteral("机翻中…"));
    // The model is still processing, so this second start is dropped and the tick stays at 1.
    system.start(model, QStringLiteral("zh-Hans")); // busy: dropped
    EXPECT_EQ(model->systemTranslationTick(), 1);
    // Calling the kept callback ends the request synchronously: processing and the pending request
    // are cleared as soon as the call returns.
    fake->pending.first()(QStringLiteral("Screenshot tool"));
    EXPECT_FALSE(model->isProcessing());
    EXPECT_FALSE(model->systemTranslationRequest().has_value());
    EXPECT_EQ(model->resultText(), QStringLiteral("Screenshot tool"));
    EXPECT_EQ(model->resultTitle(), QStringLiteral("机翻译文（English）"));
}

TEST(SystemTranslationLogic, AWatchdogThatFiresFirstWinsAndALateAnswerIsIgnored)
{
    auto fake = std::make_shared<FakeSystemTranslator>();
    // A 200 ms watchdog fires while the fake engine still holds the request unanswered.
    SystemTranslation system(fake, 200);
    auto model = AIResultModel::fromText(QStringLiteral("Hello world"));
    model->setResultText(QStringLiteral("old"));
    system.start(model, QStringLiteral("zh-Hans"));
    ASSERT_TRUE(waitUntil([&] { return !model->isProcessing(); }));
    EXPECT_EQ(model->errorText(), AIServiceError::systemTranslationFailed().errorDescription());
    // The answer arrives after the watchdog has ended the request, so it is ignored and the
    // earlier result "old" stays.
    fake->pending.first()(QStringLiteral("too late"));
    EXPECT_EQ(model->resultText(), QStringLiteral("old"));
}

TEST(SystemTranslationLogic, TheFirstWatchdogDoesNotEndASecondRequest)
{
    auto fake = std::make_shared<FakeSystemTranslator>();
    SystemTranslation system(fake, 2000);
    auto model = AIResultModel::fromText(QStringLiteral("Hello world"));
    // First request, answered at once; its 2000 ms watchdog would fire at about t=2000 ms.
    system.start(model, QStringLiteral("zh-Hans"));
    fake->pending.first()(QStringLiteral("一"));
    QTest::qWait(1000);
    // Second request at about t=1000 ms, tick 2, with its own watchdog due at about t=3000 ms.
    system.start(model, QStringLiteral("zh-Hans"));
    ASSERT_EQ(model->systemTranslationTick(), 2);
    // At about t=2100 ms the first watchdog has fired but must not touch request 2, which is still
    // processing with no error.
    QTest::qWait(1100); // the first watchdog has fired by now, the second not yet
    EXPECT_TRUE(model->isProcessing());
    EXPECT_FALSE(model->errorText().has_value());
    // Only the second watchdog ends request 2; the failure shows as an error and the first answer
    // "一" stays as the result.
    ASSERT_TRUE(waitUntil([&] { return !model->isProcessing(); }));
    EXPECT_EQ(model->errorText(), AIServiceError::systemTranslationFailed().errorDescription());
    EXPECT_EQ(model->resultText(), QStringLiteral("一"));
}

TEST(SystemTranslationLogic, UnavailableNeverShowsProgress)
{
    // Built without a watchdog time, so the default is used; it plays no part because nothing is
    // started.
    SystemTranslation system(std::make_shared<UnavailableSystemTranslator>());
    auto model = AIResultModel::fromText(QStringLiteral("Hello"));
    bool everProcessing = false;
    // Records whether any change of isProcessing ever reported true.
    QObject::connect(model.get(), &AIResultModel::isProcessingChanged, [&] { everProcessing |= model->isProcessing(); });
    // An unavailable engine fails before any request is made: no progress, no pending request,
    // only an error line that names the other engines.
    system.start(model, QStringLiteral("zh-Hans"));
    EXPECT_FALSE(everProcessing);
    EXPECT_FALSE(model->systemTranslationRequest().has_value());
    EXPECT_EQ(model->errorText(), QStringLiteral("系统翻译在此平台不可用，可在 设置 > AI 改用有道或 AI 翻译"));
}

// Each test gets fresh settings in a temporary dir, the real chat and Youdao clients pointed at
// one loopback server, and the fake system engine with a 5000 ms watchdog.
struct PanelEnginesTest : ::testing::Test {
    QTemporaryDir dir;
    std::unique_ptr<UserDefaults> defaults;
    std::shared_ptr<InMemorySecretStore> secrets = std::make_shared<InMemorySecretStore>();
    std::unique_ptr<SettingsManager> settings;
    QNetworkAccessManager network;
    LocalHttpServer server;
    std::shared_ptr<FakeSystemTranslator> fakeSystem = std::make_shared<FakeSystemTranslator>();

    void SetUp() override
    {
        // The server must be listening before its origin is handed to the clients below.
        ASSERT_TRUE(server.start());
        defaults = std::make_unique<UserDefaults>(dir.filePath(QStringLiteral("defaults.json")));
        settings = std::make_unique<SettingsManager>(*defaults, *secrets);
        setAppSecretStoreForTesting(secrets);
        AIResultModel::setSettingsManager(settings.get());
        PanelTranslationServices services;
        services.chat = std::make_shared<AIChatClient>(network, AIChatClient::Origins{server.origin(), server.origin()});
        services.youdao = std::make_shared<YoudaoTranslateClient>(
            network, YoudaoTranslateClient::Origins{server.origin(), server.origin(), server.origin()});
        services.system = std::make_shared<SystemTranslation>(fakeSystem, 5000);
        installPanelTranslation(services);
    }
    void TearDown() override
    {
        // The engines, settings manager and secret store are process-wide statics, so they are
        // cleared for the next test.
        AIResultModel::setTranslationEngines({});
        AIResultModel::setSettingsManager(nullptr);
        setAppSecretStoreForTesting(nullptr);
    }
};

TEST_F(PanelEnginesTest, MachineTranslationWithYoudaoUsesTheStoredSecret)
{
    settings->update([](AppSettings &s) {
        s.ai.translationEngine = TranslationEngine::youdao;
        s.ai.autoTranslate = AutoTranslateMode::machine;
        s.ai.youdaoAppKey = QStringLiteral("app-key");
    });
    // Stores the value "youdao-secret" under the account "ai.youdao.appSecret", the account the
    // Youdao engine reads its secret from.
    secrets->setValue(QStringLiteral("youdao-secret"), QStringLiteral("ai.youdao.appSecret"));
    server.enqueue(LocalHttpServer::json(R"({"errorCode":"0","translation":["你好，世界"]})"));
    auto model = AIResultModel::fromText(QStringLiteral("Hello world"));
    model->autoTranslateIfNeeded();
    // The Youdao label shows as soon as auto-translation starts, before the reply arrives.
    EXPECT_EQ(model->processingLabel(), QStringLiteral("有道翻译中…"));
    ASSERT_TRUE(waitUntil([&] { return !model->isProcessing(); }));
    EXPECT_EQ(model->resultTitle(), QStringLiteral("有道译文（中文）"));
    EXPECT_EQ(model->resultText(), QStringLiteral("你好，世界"));
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests().first().path, QByteArray("/api"));
    // English source gives the Youdao codes from=en and to=zh-CHS; the body carries the app key
    // but never the secret itself.
    EXPECT_TRUE(server.requests().first().body.contains("from=en&to=zh-CHS&appKey=app-key"));
    EXPECT_FALSE(server.requests().first().body.contains("youdao-secret"));

    // A failed AI translation afterwards keeps the Youdao result on show;
    // "AI 翻译" pressed while it runs changes nothing.
    settings->update([this](AppSettings &s) {
        s.ai.translation.provider = AIProvider::custom;
        s.ai.translation.model = QStringLiteral("m");
        s.ai.baseURL = server.origin();
    });
    settings->setAPIKey(QStringLiteral("sk-1"), AIProvider::custom);
    // A 503 error reply held back 300 ms, so the AI run is still in flight when machine
    // translation is pressed.
    LocalHttpServer::Reply slow = LocalHttpServer::json(R"({"error":{"message":"overloaded"}})", 503);
    slow.delayMs = 300;
    server.enqueue(slow);
    model->translateWithAI();
    EXPECT_EQ(model->processingLabel(), QStringLiteral("AI 翻译中…"));
    // Pressed while the AI run is busy, this is dropped: the server sees only the Youdao request
    // and the AI one, two in all.
    model->translateWithMachine();
    ASSERT_TRUE(waitUntil([&] { return !model->isProcessing(); }));
    EXPECT_EQ(server.requests().size(), 2);
    // The error line joins the HTTP status and the server's error message.
    EXPECT_EQ(model->errorText(), QStringLiteral("AI 请求失败（HTTP 503）：overloaded"));
    EXPECT_EQ(model->resultTitle(), QStringLiteral("有道译文（中文）"));
    EXPECT_EQ(model->resultText(), QStringLiteral("你好，世界"));
}

TEST_F(PanelEnginesTest, AITranslationSendsThePromptForTheTarget)
{
    settings->update([this](AppSettings &s) {
        s.ai.autoTranslate = AutoTranslateMode::ai;
        s.ai.translation.provider = AIProvider::custom;
        s.ai.translation.model = QStringLiteral("m");
        // Both placeholder spellings are to be replaced by the target language name.
        s.ai.translation.prompt = QStringLiteral("Into {{target language}} ({{目标语言}})");
        // The chat client reaches the server under the /v1 path of the base URL.
        s.ai.baseURL = server.origin() + QStringLiteral("/v1");
    });
    settings->setAPIKey(QStringLiteral("sk-1"), AIProvider::custom);
    server.enqueue(LocalHttpServer::json(R"({"choices":[{"message":{"content":"Screenshot tool"}}]})"));
    auto model = AIResultModel::fromText(QStringLiteral("截图工具"));
    model->autoTranslateIfNeeded();
    ASSERT_TRUE(waitUntil([&] { return !model->isProcessing(); }));
    EXPECT_EQ(model->resultTitle(), QStringLiteral("AI 译文（English）"));
    EXPECT_EQ(model->resultText(), QStringLiteral("Screenshot tool"));
    const QByteArray body = server.requests().first().body;
    // Chinese source gives English as the target, so both placeholders became "English" in the
    // sent prompt.
    EXPECT_TRUE(body.contains("Into English (English)")) << body.toStdString();
    // The API key saved for the custom provider is sent as a bearer token.
    EXPECT_EQ(server.requests().first().header("Authorization"), QByteArray("Bearer sk-1"));

    // Without a provider the not-configured text shows.
    settings->update([](AppSettings &s) { s.ai.translation.provider = AIProvider::none; });
    model->translateWithAI();
    ASSERT_TRUE(waitUntil([&] { return !model->isProcessing(); }));
    EXPECT_EQ(model->errorText(), AIServiceError::notConfigured().errorDescription());
}

TEST_F(PanelEnginesTest, EngineAIServesMachineTranslationWithTheSystemEngine)
{
    // With the AI engine chosen, machine translation goes to the system engine instead of any HTTP
    // client.
    settings->update([](AppSettings &s) {
        s.ai.translationEngine = TranslationEngine::ai;
        s.ai.autoTranslate = AutoTranslateMode::machine;
        s.ai.targetLanguage = QStringLiteral("ja");
    });
    auto model = AIResultModel::fromText(QStringLiteral("日本語のテキスト"));
    model->autoTranslateIfNeeded();
    ASSERT_TRUE(model->systemTranslationRequest().has_value());
    // With target language ja and Japanese text, the system engine is asked for zh-Hans, and the
    // server stays untouched.
    EXPECT_EQ(fakeSystem->targets, QStringList{QStringLiteral("zh-Hans")});
    EXPECT_TRUE(server.requests().isEmpty());

    // With auto-translation off, autoTranslateIfNeeded starts nothing.
    settings->update([](AppSettings &s) { s.ai.autoTranslate = AutoTranslateMode::off; });
    auto quiet = AIResultModel::fromText(QStringLiteral("Hello"));
    quiet->autoTranslateIfNeeded();
    EXPECT_FALSE(quiet->isProcessing());
}

// The selection identity rule, with reads handed in directly: a selection
// whose owner and time stamp are those of the last translation counts as
// nothing selected; owners that give no time stamp are told apart by text.
TEST(SelectionTranslationFlow, TrimmedTextTheToastAndStaleSelections)
{
    QStringList shown, toasts;
    // The three callbacks are the selection reader, the one that shows text for translation, and
    // the toast that gets a text and an icon name.
    SelectionTranslation translation(
        [] { return PrimarySelectionRead(); }, [&](const QString &text) { shown << text; },
        [&](const QString &text, const QString &icon) { toasts << text + QLatin1Char('|') + icon; });
    // Builds a read; a null text leaves the text unset, and owner 0 is used as no owner.
    auto read = [](const char *text, quint32 owner, std::optional<quint32> timestamp) {
        PrimarySelectionRead r;
        if (text)
            r.text = QString::fromUtf8(text);
        r.owner = owner;
        r.timestamp = timestamp;
        return r;
    };
    struct Case {
        const char *name;
        PrimarySelectionRead read;
        QString shown; // empty: the toast
    };
    // The cases run in order against one object, so each outcome depends on the reads before it;
    // for example, the second case repeats owner 7 and time 100 from the first and gets the toast.
    const Case cases[] = {
        {"trimmed", read("  word \n", 7, 100), QStringLiteral("word")},
        {"same owner and time stamp again", read("word", 7, 100), QString()},
        {"still the same after the toast", read("word", 7, 100), QString()},
        {"the same owner selected anew", read("word", 7, 200), QStringLiteral("word")},
        {"another owner, same time", read("word", 8, 200), QStringLiteral("word")},
        {"blank", read(" \n\t", 9, 300), QString()},
        {"no owner", read(nullptr, 0, std::nullopt), QString()},
        {"no time stamp: new text", read("alpha", 10, std::nullopt), QStringLiteral("alpha")},
        {"no time stamp: same text", read("alpha", 10, std::nullopt), QString()},
        {"no time stamp: other text", read("beta", 10, std::nullopt), QStringLiteral("beta")},
    };
    // Both lists are cleared per case, so each case checks only its own outcome: either exactly
    // its text was shown, or only the "nothing selected" toast with the text.cursor icon.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        shown.clear();
        toasts.clear();
        translation.handle(c.read);
        if (c.shown.isEmpty()) {
            EXPECT_TRUE(shown.isEmpty());
            EXPECT_EQ(toasts, QStringList{QStringLiteral("未检测到选中文字|text.cursor")});
        } else {
            EXPECT_EQ(shown, QStringList{c.shown});
            EXPECT_TRUE(toasts.isEmpty());
        }
    }
}

// A read that hangs (a slow selection owner) keeps the event loop running.
TEST(SelectionTranslationFlow, AHangingReadDoesNotBlockTheEventLoop)
{
    // The semaphore starts with no permits, so the reader blocks in acquire until the test
    // releases it.
    QSemaphore release;
    QStringList shown;
    SelectionTranslation translation(
        [&release] {
            release.acquire();
            PrimarySelectionRead r;
            r.text = QStringLiteral("late words");
            r.owner = 1;
            return r;
        },
        [&](const QString &text) { shown << text; }, [](const QString &, const QString &) {});
    // translate must return while the read is still blocked; ten 10 ms timer ticks then prove that
    // the event loop kept running.
    translation.translate();
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(10);
    EXPECT_TRUE(waitUntil([&] { return ticks >= 10; }, 10000));
    EXPECT_TRUE(shown.isEmpty());
    release.release();
    // Once released, the read finishes and its text reaches the show callback through the event
    // loop.
    ASSERT_TRUE(waitUntil([&] { return !shown.isEmpty(); }));
    EXPECT_EQ(shown, QStringList{QStringLiteral("late words")});
}

// A secret store whose lookups hang until the test lets them go, like a
// Secret Service that does not answer.
class HangingSecretStore : public InMemorySecretStore
{
public:
    // Atomic because the engines' lookups read this flag on another thread while the test sets it.
    std::atomic<bool> hanging = false;
    // Starts with no permits; mutable so that the const value() can wait on it.
    mutable QSemaphore gate;
    std::optional<QString> value(const QString &account) const override
    {
        // While hanging, each lookup waits for a permit and then returns it, so the test's single
        // release lets every waiting and later lookup through.
        if (hanging) {
            gate.acquire();
            gate.release(); // once open, stays open
        }
        return InMemorySecretStore::value(account);
    }
};

// The key lookups of both engines run off the GUI thread: while the store
// hangs the event loop keeps running and nothing is sent; once it answers,
// the request carries the secret.
TEST(PanelEngineSecrets, AHangingStoreDoesNotBlockTheEventLoop)
{
    struct Case {
        const char *name;
        bool ai;
    };
    // The same steps run once for the Youdao engine and once for the AI engine.
    for (const Case c : {Case{"youdao", false}, Case{"ai", true}}) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
        auto secrets = std::make_shared<HangingSecretStore>();
        secrets->setValue(QStringLiteral("youdao-secret"), QStringLiteral("ai.youdao.appSecret"));
        secrets->setValue(QStringLiteral("sk-hang"), QStringLiteral("ai.apiKey.custom"));
        SettingsManager settings(defaults, *secrets);
        setAppSecretStoreForTesting(secrets);
        AIResultModel::setSettingsManager(&settings);
        QNetworkAccessManager network;
        LocalHttpServer server;
        ASSERT_TRUE(server.start());
        settings.update([&](AppSettings &s) {
            s.ai.translationEngine = TranslationEngine::youdao;
            s.ai.youdaoAppKey = QStringLiteral("app-key");
            s.ai.translation.provider = AIProvider::custom;
            s.ai.translation.model = QStringLiteral("m");
            s.ai.baseURL = server.origin();
        });
        PanelTranslationServices services;
        services.chat = std::make_shared<AIChatClient>(network, AIChatClient::Origins{server.origin(), server.origin()});
        services.youdao = std::make_shared<YoudaoTranslateClient>(
            network, YoudaoTranslateClient::Origins{server.origin(), server.origin(), server.origin()});
        installPanelTranslation(services);
        server.enqueue(c.ai ? LocalHttpServer::json(R"({"choices":[{"message":{"content":"你好"}}]})")
                            : LocalHttpServer::json(R"({"errorCode":"0","translation":["你好"]})"));

        auto model = AIResultModel::fromText(QStringLiteral("Hello there"));
        secrets->hanging = true;
        if (c.ai)
            model->translateWithAI();
        else
            model->translateWithMachine();
        // The run shows as processing at once, although its key lookup is still waiting on the
        // store.
        EXPECT_TRUE(model->isProcessing());
        int ticks = 0;
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
        timer.start(10);
        EXPECT_TRUE(waitUntil([&] { return ticks >= 10; }, 10000));
        // While the lookup is waiting, no request has been sent and the run is still in progress.
        EXPECT_TRUE(server.requests().isEmpty());
        EXPECT_TRUE(model->isProcessing());

        // Opens the gate: the waiting lookup returns, the request goes out and the queued reply
        // completes the run.
        secrets->gate.release();
        ASSERT_TRUE(waitUntil([&] { return !model->isProcessing(); }, 10000));
        // On failure the model's error text is printed to show why no result arrived.
        EXPECT_EQ(model->resultText(), QStringLiteral("你好")) << model->errorText().value_or(QString()).toStdString();
        ASSERT_EQ(server.requests().size(), 1);
        if (c.ai) {
            // The AI request carries the custom provider's key that the store handed out after
            // waiting.
            EXPECT_EQ(server.requests().first().header("Authorization"), QByteArray("Bearer sk-hang"));
        } else {
            EXPECT_EQ(server.requests().first().path, QByteArray("/api")) << "signed with the stored secret";
        }
        // Process-wide state is reset at the end of each case, before the next case installs its
        // own.
        AIResultModel::setTranslationEngines({});
        AIResultModel::setSettingsManager(nullptr);
        setAppSecretStoreForTesting(nullptr);
    }
}
