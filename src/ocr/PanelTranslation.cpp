#include "ocr/PanelTranslation.h"

#include "core/AppSettings.h"
#include "core/Log.h"
#include "core/SecretStore.h"
#include "core/SettingsManager.h"
#include "ocr/AIChatClient.h"
#include "ocr/AIResultModel.h"
#include "ocr/AIService.h"
#include "ocr/HttpExchange.h"
#include "ocr/LanguageDetector.h"
#include "ocr/SystemTranslator.h"
#include "ocr/TranslationPrompt.h"
#include "ocr/YoudaoTranslateClient.h"

#include <QFuture>
#include <QPointer>
#include <QThreadPool>
#include <QtConcurrent>

#include <QCoro/QCoroFuture>

namespace {
// Secret Service lookups run here, never on the GUI thread: a hung keyring
// answers only after its timeouts (5 s for each of the two stores), and the
// panel must stay responsive meanwhile. Its own small pool, so hung lookups
// never hold up other work of the global one. Never deleted: a lookup still
// hanging at exit must not hold the process up.
QThreadPool *secretLookupPool()
{
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool;
        p->setMaxThreadCount(2);
        return p;
    }();
    return pool;
}

// What a translation whose panel was dismissed during its key lookup gives:
// the model is no longer shown, and the text is not sent.
AIResultModel::TranslationOutcome droppedAfterDismissal()
{
    return unexpected(AIFailure::transport(QStringLiteral("翻译已取消")));
}

QCoro::Task<AIResultModel::TranslationOutcome> youdaoJob(std::shared_ptr<YoudaoTranslateClient> client, QString text,
                                                         std::optional<QString> source, QString target, QString key,
                                                         AIService::CancelFlag cancel)
{
    QFuture<QString> lookup = QtConcurrent::run(secretLookupPool(), [] {
        return appSecretStore().value(QString::fromLatin1(youdaoSecretAccount)).value_or(QString());
    });
    const QString secret = co_await lookup;
    if (cancel->load())
        co_return droppedAfterDismissal();
    auto call = client->translate(text, source, target, key, secret);
    const Expected<YoudaoTranslateClient::DictionaryResult, AIFailure> result = co_await call;
    if (!result)
        co_return unexpected(result.error());
    co_return result->displayText();
}

QCoro::Task<AIResultModel::TranslationOutcome> chatJob(std::shared_ptr<AIChatClient> client,
                                                       AIChatClient::Request request, QPointer<SettingsManager> settings,
                                                       AIService::CancelFlag cancel)
{
    // The key is read when the engine starts, off the GUI thread, and lives
    // only in this request.
    if (SettingsManager *store = settings.data()) {
        const AIProvider provider = request.config.provider;
        QFuture<QString> lookup = QtConcurrent::run(secretLookupPool(), [store, provider] { return store->apiKey(provider); });
        request.apiKey = co_await lookup;
    }
    if (cancel->load())
        co_return droppedAfterDismissal();
    auto call = client->send(request);
    AIResultModel::TranslationOutcome reply = co_await call;
    co_return reply;
}
} // namespace

void translateWithYoudao(const std::shared_ptr<AIResultModel> &model, const PanelTranslationServices &services)
{
    SettingsManager *settings = AIResultModel::settingsManager();
    if (!settings || !services.youdao)
        return;
    const AISettings ai = settings->settings().ai;
    const QString text = model->ocrText();
    const std::optional<QString> detected = detectLanguage(text);
    const QString target = translationTarget(ai.targetLanguage, detected);
    const QString name = languageDisplayName(target);
    qCInfo(lcAI, "Youdao translate: source=%s target=%s", qUtf8Printable(detected.value_or(QStringLiteral("auto"))),
           qUtf8Printable(target));
    const std::optional<QString> sourceCode = YoudaoTranslateClient::youdaoLanguageCode(detected);
    const QString targetCode = YoudaoTranslateClient::youdaoLanguageCode(target).value_or(QStringLiteral("zh-CHS"));
    auto client = services.youdao;
    const QString key = ai.youdaoAppKey;
    const AIService::CancelFlag cancel = model->cancelFlag();
    model->runTranslation(QStringLiteral("有道译文（%1）").arg(name), QStringLiteral("有道翻译中…"),
                          [client, text, sourceCode, targetCode, key, cancel] {
                              return youdaoJob(client, text, sourceCode, targetCode, key, cancel);
                          });
}

void translateWithAI(const std::shared_ptr<AIResultModel> &model, const PanelTranslationServices &services)
{
    SettingsManager *settings = AIResultModel::settingsManager();
    if (!settings || !services.chat)
        return;
    const AISettings ai = settings->settings().ai;
    const QString target = translationTarget(ai.targetLanguage, detectLanguage(model->ocrText()));
    const QString name = languageDisplayName(target);
    auto client = services.chat;
    QPointer<SettingsManager> weakSettings(settings);
    std::weak_ptr<AIResultModel> weakModel = model;
    const AIService::CancelFlag cancel = model->cancelFlag();
    model->runTranslation(QStringLiteral("AI 译文（%1）").arg(name), QStringLiteral("AI 翻译中…"),
                          [client, ai, name, weakSettings, weakModel, cancel] {
                              AIChatClient::Request request;
                              request.config = ai.translation;
                              request.systemPrompt = translationPrompt(ai.translation.prompt, name);
                              const auto alive = weakModel.lock();
                              request.userInput = alive ? alive->ocrText() : QString();
                              request.customBaseURL = ai.baseURL;
                              return chatJob(client, request, weakSettings, cancel);
                          });
}

void translateWithSystem(const std::shared_ptr<AIResultModel> &model, const PanelTranslationServices &services)
{
    SettingsManager *settings = AIResultModel::settingsManager();
    if (!settings || !services.system)
        return;
    services.system->start(model, settings->settings().ai.targetLanguage);
}

void installPanelTranslation(const PanelTranslationServices &services)
{
    AIResultModel::TranslationEngines engines;
    engines.machine = [services](const std::shared_ptr<AIResultModel> &model) {
        SettingsManager *settings = AIResultModel::settingsManager();
        if (settings && settings->settings().ai.translationEngine == TranslationEngine::youdao)
            translateWithYoudao(model, services);
        else
            translateWithSystem(model, services);
    };
    engines.ai = [services](const std::shared_ptr<AIResultModel> &model) { translateWithAI(model, services); };
    engines.system = [services](const std::shared_ptr<AIResultModel> &model) { translateWithSystem(model, services); };
    AIResultModel::setTranslationEngines(std::move(engines));
}

PanelTranslationServices defaultPanelTranslationServices()
{
    PanelTranslationServices services;
    services.chat = std::make_shared<AIChatClient>(sharedNetworkAccess(), AIChatClient::Origins{});
    services.youdao = std::make_shared<YoudaoTranslateClient>(sharedNetworkAccess(), YoudaoTranslateClient::Origins{});
    services.system = std::make_shared<SystemTranslation>(std::make_shared<UnavailableSystemTranslator>());
    return services;
}
