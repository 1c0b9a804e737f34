// The AI page offscreen over an in-memory secret store that counts its calls,
// with the translation clients pointed at a server on 127.0.0.1.
#include "core/LogCapture.h"
#include "core/SecretStore.h"
#include "core/SettingsManager.h"
#include "core/UserDefaults.h"
#include "ocr/AIChatClient.h"
#include "ocr/YoudaoTranslateClient.h"
#include "settings/AIProviderSetup.h"
#include "settings/AISettingsPage.h"
#include "settings/ConnectionTestRow.h"
#include "settings/SecretField.h"
#include "settings/YoudaoSetup.h"
#include "support/LocalHttpServer.h"
#include "support/StderrCapture.h"
#include "support/TestSupport.h"
#include "ui/InlineTestResult.h"
#include "ui/ThemeSegmented.h"

#include <QComboBox>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QApplication>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <atomic>

using testsupport::LocalHttpServer;

namespace {

class CountingStore : public InMemorySecretStore {
public:
    mutable std::atomic<int> reads{0};
    std::atomic<int> writes{0};
    std::atomic<int> deletes{0};

    std::optional<QString> value(const QString &account) const override
    {
        ++reads;
        return InMemorySecretStore::value(account);
    }
    Expected<void, SecretStoreError> setValue(const std::optional<QString> &secret, const QString &account) override
    {
        ++(secret && !secret->isEmpty() ? writes : deletes);
        return InMemorySecretStore::setValue(secret, account);
    }
    void seed(const QString &account, const QString &value) { InMemorySecretStore::setValue(value, account); }
};

const QString kYoudaoAccount = QStringLiteral("ai.youdao.appSecret");

struct AIPageTest : ::testing::Test {
    QTemporaryDir dir;
    std::unique_ptr<UserDefaults> defaults;
    std::shared_ptr<CountingStore> secrets = std::make_shared<CountingStore>();
    std::unique_ptr<SettingsManager> settings;
    LocalHttpServer server;
    QNetworkAccessManager network;
    std::unique_ptr<AISettingsPage> page;

    void SetUp() override
    {
        testsupport::isolateXdgDirs(dir);
        defaults = std::make_unique<UserDefaults>(dir.filePath(QStringLiteral("defaults.json")));
        settings = std::make_unique<SettingsManager>(*defaults, *secrets);
        setAppSecretStoreForTesting(secrets);
        ASSERT_TRUE(server.start());
        server.setHandler([](const LocalHttpServer::Request &r) {
            if (r.path.startsWith("/jsonapi"))
                return LocalHttpServer::json({}, 404);
            return LocalHttpServer::json(R"({"errorCode":"0","translation":["你好"]})");
        });
    }
    void TearDown() override
    {
        page.reset();
        SecretField::waitForQueue();
        setAppSecretStoreForTesting(nullptr);
    }

    void open()
    {
        YoudaoTranslateClient::Origins youdao{server.origin(), server.origin(), server.origin()};
        AIChatClient::Origins chat{server.origin(), server.origin()};
        PanelTranslationServices clients;
        clients.youdao = std::make_shared<YoudaoTranslateClient>(network, youdao);
        clients.chat = std::make_shared<AIChatClient>(network, chat);
        page = std::make_unique<AISettingsPage>(*settings, clients);
        page->resize(760, 900);
        page->show();
    }
    static void choose(ThemeSegmented *picker, int index)
    {
        QTest::mouseClick(picker, Qt::LeftButton, {}, picker->cellRect(index).center().toPoint());
    }
    // A provider chosen by a click: the picker outlives its own signal (the
    // section it sits in is rebuilt afterwards), then the new section is up.
    void chooseProvider(int index)
    {
        QPointer<ThemeSegmented> picker = page->providerSetup()->providerPicker();
        choose(picker, index);
        EXPECT_TRUE(picker) << "the picker was deleted inside its own signal";
        EXPECT_TRUE(testsupport::waitUntil([&] { return page->providerSetup()->providerPicker() != picker.data(); }));
    }
    static bool loaded(SecretField *field)
    {
        return testsupport::waitUntil([field] { return field->isLoaded(); }, 10000);
    }
    static bool finished(ConnectionTestRow *row)
    {
        return testsupport::waitUntil([row] { return !row->isTesting(); }, 20000);
    }
    int requestsTo(const QByteArray &prefix) const
    {
        int n = 0;
        for (const auto &r : server.requests())
            n += r.path.startsWith(prefix) ? 1 : 0;
        return n;
    }
    const AISettings &ai() const { return settings->settings().ai; }
};

} // namespace

TEST_F(AIPageTest, DefaultsAndTheEngineSwitch)
{
    open();
    EXPECT_EQ(page->targetLanguagePicker()->currentText(), "中文");
    EXPECT_EQ(page->enginePicker()->selection().toString(), "youdao");
    EXPECT_EQ(page->autoTranslatePicker()->selection().toString(), "off");
    ASSERT_TRUE(page->youdaoSetup());
    EXPECT_FALSE(page->systemEngineCaption()->isVisible());

    choose(page->enginePicker(), 0);
    EXPECT_EQ(ai().translationEngine, TranslationEngine::system);
    EXPECT_FALSE(page->youdaoSetup());
    EXPECT_TRUE(page->systemEngineCaption()->isVisible());
    choose(page->enginePicker(), 1);
    EXPECT_EQ(ai().translationEngine, TranslationEngine::youdao);
    EXPECT_TRUE(page->youdaoSetup());

    choose(page->autoTranslatePicker(), 1);
    EXPECT_EQ(ai().autoTranslate, AutoTranslateMode::machine);
    // Switched from the result panel: the page follows the stored mode.
    settings->update([](AppSettings &s) { s.ai.autoTranslate = AutoTranslateMode::ai; });
    EXPECT_EQ(page->autoTranslatePicker()->selection().toString(), "ai");
    page->targetLanguagePicker()->activated(2);
    EXPECT_EQ(ai().targetLanguage, "ja");
}

TEST_F(AIPageTest, StoredValuesWithoutAChoiceStayStored)
{
    settings->update([](AppSettings &s) {
        s.ai.translationEngine = TranslationEngine::ai;
        s.ai.targetLanguage = QStringLiteral("fr");
    });
    open();
    EXPECT_EQ(page->enginePicker()->selection().toString(), "system");
    EXPECT_TRUE(page->systemEngineCaption()->isVisible());
    EXPECT_EQ(page->systemEngineCaption()->text(), "系统翻译在此平台不可用，请选择有道翻译");
    EXPECT_FALSE(page->youdaoSetup());
    EXPECT_EQ(page->targetLanguagePicker()->currentIndex(), -1);
    EXPECT_EQ(ai().translationEngine, TranslationEngine::ai);
    EXPECT_EQ(ai().targetLanguage, "fr");
}

TEST_F(AIPageTest, YoudaoSecretIsReadOnceAndWrittenWhenEditingFinishes)
{
    secrets->seed(kYoudaoAccount, QStringLiteral("seeded"));
    SecretField::waitForQueue();
    const int readsBefore = secrets->reads.load(); // the manager's own start-up reads
    open();
    SecretField *field = page->youdaoSetup()->secretField();
    EXPECT_TRUE(field->isReadOnly());
    ASSERT_TRUE(loaded(field));
    EXPECT_EQ(field->text(), "seeded");
    EXPECT_EQ(field->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(field->inputMethodHints() & Qt::ImhSensitiveData);
    SecretField::waitForQueue();
    EXPECT_EQ(secrets->reads.load() - readsBefore, 1);

    field->setFocus();
    field->clear();
    QTest::keyClicks(field, QStringLiteral("abcdefghij0123456789"));
    SecretField::waitForQueue();
    EXPECT_EQ(secrets->writes.load() + secrets->deletes.load(), 0);
    QTest::keyClick(field, Qt::Key_Return);
    SecretField::waitForQueue();
    EXPECT_EQ(secrets->writes.load(), 1);
    EXPECT_EQ(secrets->InMemorySecretStore::value(kYoudaoAccount), "abcdefghij0123456789");

    field->setText(QStringLiteral(" key \n"));
    field->commit();
    SecretField::waitForQueue();
    EXPECT_EQ(secrets->InMemorySecretStore::value(kYoudaoAccount), "key");
    EXPECT_EQ(field->text(), "key");

    // An edit still pending when the page goes is written then.
    field->setText(QString());
    page->hide();
    SecretField::waitForQueue();
    EXPECT_EQ(secrets->deletes.load(), 1);
    EXPECT_FALSE(secrets->InMemorySecretStore::value(kYoudaoAccount));
    EXPECT_EQ(secrets->reads.load() - readsBefore, 1);
}

TEST_F(AIPageTest, YoudaoTestOutcomes)
{
    open();
    YoudaoSetup *youdao = page->youdaoSetup();
    ASSERT_TRUE(loaded(youdao->secretField()));
    struct Case {
        QByteArray reply;
        bool success;
        QString message;
    };
    const Case cases[] = {
        {R"({"errorCode":"0","translation":["一二三四五六七八九十甲乙丙丁戊己庚辛壬癸子丑寅卯"]})", true,
         "连接成功（一二三四五六七八九十甲乙丙丁戊己庚辛壬癸）"},
        {R"({"errorCode":"202"})", false, "有道翻译失败：签名校验失败，请检查应用密钥（错误码 202）"},
        {R"({"errorCode":"108"})", false, "有道翻译失败：应用 ID 无效（错误码 108）"},
    };
    for (const Case &c : cases) {
        server.setHandler([&](const LocalHttpServer::Request &r) {
            return r.path.startsWith("/jsonapi") ? LocalHttpServer::json({}, 404) : LocalHttpServer::json(c.reply);
        });
        youdao->testRow()->button()->click();
        EXPECT_EQ(youdao->testRow()->button()->text(), "测试中…");
        ASSERT_TRUE(finished(youdao->testRow()));
        EXPECT_EQ(youdao->testRow()->result()->success(), c.success) << c.reply.constData();
        EXPECT_EQ(youdao->testRow()->result()->message(), c.message);
    }
}

TEST_F(AIPageTest, YoudaoDoublePressSendsOneRequestWithTheFieldsText)
{
    open();
    YoudaoSetup *youdao = page->youdaoSetup();
    ASSERT_TRUE(loaded(youdao->secretField()));
    youdao->appKeyField()->setText(QStringLiteral("  app-key "));
    youdao->secretField()->setText(QStringLiteral(" typed-secret "));
    server.setHandler([](const LocalHttpServer::Request &r) {
        LocalHttpServer::Reply reply = r.path.startsWith("/jsonapi")
                                           ? LocalHttpServer::json({}, 404)
                                           : LocalHttpServer::json(R"({"errorCode":"0","translation":["你好"]})");
        reply.delayMs = 300;
        return reply;
    });
    youdao->testRow()->button()->click();
    youdao->runYoudaoTest();
    ASSERT_TRUE(finished(youdao->testRow()));
    EXPECT_EQ(requestsTo("/api") + requestsTo("/trans"), 1);
    // The signed API: both credentials came from the fields, trimmed.
    EXPECT_EQ(requestsTo("/api"), 1);
    for (const auto &r : server.requests())
        if (r.path.startsWith("/api")) {
            EXPECT_TRUE(r.body.contains("appKey=app-key")) << r.body.constData();
        }
    EXPECT_EQ(youdao->testRow()->result()->message(), "连接成功（你好）");
}

TEST_F(AIPageTest, ProviderChoiceFillsAnEmptyModelOnly)
{
    open();
    AIProviderSetup *ai_ = page->providerSetup();
    EXPECT_FALSE(ai_->keyField());
    EXPECT_FALSE(ai_->promptEditor());
    chooseProvider(1);
    EXPECT_EQ(ai().translation.provider, AIProvider::openAI);
    EXPECT_EQ(ai().translation.model, "gpt-4o-mini");
    chooseProvider(2);
    EXPECT_EQ(ai().translation.model, "gpt-4o-mini");
    settings->update([](AppSettings &s) { s.ai.translation.model.clear(); });
    chooseProvider(3);
    EXPECT_EQ(ai().translation.provider, AIProvider::custom);
    EXPECT_EQ(ai().translation.model, "");
    EXPECT_EQ(ai_->modelField()->placeholderText(), "模型名称");
    ASSERT_TRUE(ai_->baseURLField());
    QTest::keyClicks(ai_->modelField(), QStringLiteral(" my-model "));
    EXPECT_EQ(ai().translation.model, "my-model");
}

TEST_F(AIPageTest, ClearingTheKeyDeletesOnlyThatProvidersItem)
{
    secrets->seed(SettingsManager::apiKeyAccount(AIProvider::openAI), QStringLiteral("sk-open"));
    secrets->seed(SettingsManager::apiKeyAccount(AIProvider::claude), QStringLiteral("sk-claude"));
    settings->update([](AppSettings &s) { s.ai.translation.provider = AIProvider::openAI; });
    open();
    SecretField *key = page->providerSetup()->keyField();
    ASSERT_TRUE(loaded(key));
    EXPECT_EQ(key->text(), "sk-open");
    key->clear();
    key->commit();
    SecretField::waitForQueue();
    EXPECT_FALSE(secrets->InMemorySecretStore::value(SettingsManager::apiKeyAccount(AIProvider::openAI)));
    EXPECT_EQ(secrets->InMemorySecretStore::value(SettingsManager::apiKeyAccount(AIProvider::claude)), "sk-claude");
    // Switching reads the other provider's key.
    chooseProvider(2);
    ASSERT_TRUE(loaded(page->providerSetup()->keyField()));
    EXPECT_EQ(page->providerSetup()->keyField()->text(), "sk-claude");
}

TEST_F(AIPageTest, AIConnectionTest)
{
    settings->update([](AppSettings &s) {
        s.ai.translation.provider = AIProvider::custom;
        s.ai.translation.model = QStringLiteral("local-model");
    });
    open();
    AIProviderSetup *setup = page->providerSetup();
    ASSERT_TRUE(loaded(setup->keyField()));

    // No key: not configured, nothing sent.
    setup->testRow()->button()->click();
    ASSERT_TRUE(finished(setup->testRow()));
    EXPECT_FALSE(setup->testRow()->result()->success());
    EXPECT_EQ(setup->testRow()->result()->message(), AIServiceError::notConfigured().errorDescription());
    EXPECT_TRUE(server.requests().isEmpty());

    // A plain-http address elsewhere: warned when editing finishes, stored
    // as typed, and the key is never sent there.
    setup->keyField()->setText(QStringLiteral("sk-test-key"));
    setup->baseURLField()->setText(QStringLiteral("http://example.org"));
    setup->baseURLField()->textEdited(QStringLiteral("http://example.org"));
    setup->baseURLField()->editingFinished();
    EXPECT_FALSE(setup->baseURLWarning()->isHidden());
    EXPECT_EQ(setup->baseURLWarning()->text(), "Base URL 需为 https 地址（本机服务可用 http）");
    EXPECT_EQ(ai().baseURL, "http://example.org");
    setup->testRow()->button()->click();
    ASSERT_TRUE(finished(setup->testRow()));
    EXPECT_FALSE(setup->testRow()->result()->success());
    EXPECT_EQ(setup->testRow()->result()->message(), AIChatClient::baseURLProblem("http://example.org").value());

    const QString local = server.origin();
    setup->baseURLField()->setText(local);
    setup->baseURLField()->textEdited(local);
    setup->baseURLField()->editingFinished();
    EXPECT_TRUE(setup->baseURLWarning()->isHidden());
    server.setHandler([](const LocalHttpServer::Request &) {
        return LocalHttpServer::json(R"({"choices":[{"message":{"content":"OK"}}]})");
    });
    setup->testRow()->button()->click();
    ASSERT_TRUE(finished(setup->testRow()));
    EXPECT_EQ(setup->testRow()->result()->message(), "连接成功（OK）");
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests().first().path, "/v1/chat/completions");
    EXPECT_EQ(server.requests().first().header("authorization"), "Bearer sk-test-key");
}

TEST_F(AIPageTest, PromptPlaceholderAndRestore)
{
    settings->update([](AppSettings &s) { s.ai.translation.provider = AIProvider::openAI; });
    open();
    AIProviderSetup *setup = page->providerSetup();
    ASSERT_TRUE(setup->promptEditor());
    auto *placeholder = setup->promptEditor()->parentWidget()->findChild<QLabel *>();
    ASSERT_TRUE(placeholder);
    EXPECT_TRUE(placeholder->isVisible());
    EXPECT_FALSE(setup->restoreDefaultButton()->isVisible());
    QTest::keyClicks(setup->promptEditor(), QStringLiteral("x"));
    EXPECT_EQ(ai().translation.prompt, "x");
    EXPECT_FALSE(placeholder->isVisible());
    EXPECT_TRUE(setup->restoreDefaultButton()->isVisible());
    setup->restoreDefaultButton()->click();
    EXPECT_EQ(ai().translation.prompt, "");
    EXPECT_TRUE(placeholder->isVisible());
}

TEST_F(AIPageTest, SeededSecretsNeverReachTheLogOrStderr)
{
    const QString youdaoSecret = QStringLiteral("YD-SECRET-5f2a");
    const QString apiKey = QStringLiteral("sk-SECRET-93bd");
    secrets->seed(kYoudaoAccount, youdaoSecret);
    secrets->seed(SettingsManager::apiKeyAccount(AIProvider::custom), apiKey);
    settings->update([](AppSettings &s) {
        s.ai.translation.provider = AIProvider::custom;
        s.ai.translation.model = QStringLiteral("m");
        s.ai.youdaoAppKey = QStringLiteral("app");
    });
    LogCapture log;
    testsupport::StderrCapture err;
    server.setHandler([](const LocalHttpServer::Request &r) {
        if (r.path.startsWith("/v1"))
            return LocalHttpServer::json(R"({"error":{"message":"bad key"}})", 401);
        return LocalHttpServer::json(R"({"errorCode":"202"})");
    });
    open();
    ASSERT_TRUE(loaded(page->youdaoSetup()->secretField()));
    ASSERT_TRUE(loaded(page->providerSetup()->keyField()));
    page->youdaoSetup()->runYoudaoTest();
    ASSERT_TRUE(finished(page->youdaoSetup()->testRow()));
    page->providerSetup()->baseURLField()->setText(server.origin());
    page->providerSetup()->runAITest();
    ASSERT_TRUE(finished(page->providerSetup()->testRow()));
    // A key typed last is written as the page goes.
    page->providerSetup()->keyField()->setText(QStringLiteral("sk-SECRET-new"));
    page.reset();
    SecretField::waitForQueue();
    QString everything = log.all() + err.text();
    // Nor any file the settings wrote.
    for (QDirIterator it(dir.path(), QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly))
            everything += QString::fromUtf8(file.readAll());
    }
    for (const QString &secret : {youdaoSecret, apiKey, QStringLiteral("sk-SECRET-new")})
        EXPECT_FALSE(everything.contains(secret)) << secret.toStdString();
}

TEST_F(AIPageTest, TestWaitsForTheStoredKeyAndThePageHoldsStill)
{
    secrets->seed(SettingsManager::apiKeyAccount(AIProvider::custom), QStringLiteral("sk-stored"));
    settings->update([](AppSettings &s) {
        s.ai.translation.provider = AIProvider::custom;
        s.ai.translation.model = QStringLiteral("local-model");
        s.ai.baseURL = QString();
    });
    server.setHandler([](const LocalHttpServer::Request &) {
        return LocalHttpServer::json(R"({"choices":[{"message":{"content":"OK"}}]})");
    });
    open();
    AIProviderSetup *setup = page->providerSetup();
    setup->baseURLField()->setText(server.origin());
    setup->baseURLField()->textEdited(server.origin());

    // Pressed before the key has arrived: nothing goes out without it.
    ConnectionTestRow *row = setup->testRow();
    ASSERT_FALSE(setup->keyField()->isLoaded());
    EXPECT_FALSE(row->button()->isEnabled());
    setup->runAITest();
    EXPECT_FALSE(row->isTesting());
    ASSERT_TRUE(loaded(setup->keyField()));
    EXPECT_TRUE(row->button()->isEnabled());

    // From the keyboard, the button at the bottom edge of the view (what
    // follows it out of sight): the view does not scroll and the row does not
    // change size while the test runs or when it ends.
    page->resize(760, 300);
    QApplication::processEvents();
    auto *area = page->findChild<QScrollArea *>();
    ASSERT_TRUE(area);
    area->verticalScrollBar()->setValue(0);
    area->ensureWidgetVisible(row->button(), 0, 4);
    page->activateWindow();
    row->button()->setFocus();
    QApplication::processEvents();
    const int scrolled = area->verticalScrollBar()->value();
    const QRect buttonBefore = row->button()->geometry();
    const int rowHeight = row->height();
    QTest::keyClick(row->button(), Qt::Key_Space);
    ASSERT_TRUE(row->isTesting());
    QApplication::processEvents();
    EXPECT_EQ(area->verticalScrollBar()->value(), scrolled);
    EXPECT_EQ(row->button()->geometry(), buttonBefore);
    ASSERT_TRUE(finished(row));
    QApplication::processEvents();
    EXPECT_EQ(row->result()->message(), "连接成功（OK）");
    EXPECT_EQ(area->verticalScrollBar()->value(), scrolled);
    EXPECT_EQ(row->button()->geometry(), buttonBefore);
    EXPECT_EQ(row->height(), rowHeight);
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests().first().header("authorization"), "Bearer sk-stored");
}
