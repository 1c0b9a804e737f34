#pragma once
// The result panel's three translation engines: Youdao and AI through their
// clients, and the system engine. installPanelTranslation() plugs them into
// AIResultModel; the settings are read when a translation starts, the
// Youdao secret from the app's secret store and the AI key from the
// settings manager's store at that moment, never kept.
#include <memory>

class AIChatClient;
class AIResultModel;
class SystemTranslation;
class YoudaoTranslateClient;

struct PanelTranslationServices {
    std::shared_ptr<AIChatClient> chat;
    std::shared_ptr<YoudaoTranslateClient> youdao;
    std::shared_ptr<SystemTranslation> system;
};

// Account of the Youdao application secret in the app's secret store.
inline constexpr const char *youdaoSecretAccount = "ai.youdao.appSecret";

void installPanelTranslation(const PanelTranslationServices &services);
// The clients over the app's access manager and the built-in origins, and
// the system engine of this platform.
PanelTranslationServices defaultPanelTranslationServices();

void translateWithYoudao(const std::shared_ptr<AIResultModel> &model, const PanelTranslationServices &services);
void translateWithAI(const std::shared_ptr<AIResultModel> &model, const PanelTranslationServices &services);
void translateWithSystem(const std::shared_ptr<AIResultModel> &model, const PanelTranslationServices &services);
