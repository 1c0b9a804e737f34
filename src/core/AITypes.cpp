#include "AITypes.h"

#include "EnumTable.h"

namespace {
const EnumTable<AIProvider> &providers()
{
    static const EnumTable<AIProvider> t{{AIProvider::none, "none"},
                                         {AIProvider::openAI, "openAI"},
                                         {AIProvider::claude, "claude"},
                                         {AIProvider::custom, "custom"}};
    return t;
}
const EnumTable<TranslationEngine> &engines()
{
    static const EnumTable<TranslationEngine> t{
        {TranslationEngine::system, "system"}, {TranslationEngine::ai, "ai"}, {TranslationEngine::youdao, "youdao"}};
    return t;
}
const EnumTable<AutoTranslateMode> &autoModes()
{
    static const EnumTable<AutoTranslateMode> t{
        {AutoTranslateMode::off, "off"}, {AutoTranslateMode::machine, "machine"}, {AutoTranslateMode::ai, "ai"}};
    return t;
}
} // namespace

QString rawValue(AIProvider value) { return providers().raw(value); }
QString rawValue(TranslationEngine value) { return engines().raw(value); }
QString rawValue(AutoTranslateMode value) { return autoModes().raw(value); }
std::optional<AIProvider> aiProviderFromRaw(const QString &raw) { return providers().fromRaw(raw); }
std::optional<TranslationEngine> translationEngineFromRaw(const QString &raw) { return engines().fromRaw(raw); }
std::optional<AutoTranslateMode> autoTranslateModeFromRaw(const QString &raw) { return autoModes().fromRaw(raw); }
const QList<AIProvider> &allAIProviders() { return providers().cases(); }
const QList<TranslationEngine> &allTranslationEngines() { return engines().cases(); }
const QList<AutoTranslateMode> &allAutoTranslateModes() { return autoModes().cases(); }

QString title(AIProvider value)
{
    switch (value) {
    case AIProvider::none: return QStringLiteral("未配置");
    case AIProvider::openAI: return QStringLiteral("OpenAI API");
    case AIProvider::claude: return QStringLiteral("Claude API");
    case AIProvider::custom: return QStringLiteral("自定义 API");
    }
    return {};
}

QString title(AutoTranslateMode value)
{
    switch (value) {
    case AutoTranslateMode::off: return QStringLiteral("关");
    case AutoTranslateMode::machine: return QStringLiteral("机翻");
    case AutoTranslateMode::ai: return QStringLiteral("AI");
    }
    return {};
}
