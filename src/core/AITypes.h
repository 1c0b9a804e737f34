#pragma once
// The string enumerations of the AI and translation set-up stored in the settings.
#include <QList>
#include <QString>
#include <optional>

// "none", "openAI", "claude", "custom"; also names the API-key account
// ("ai.apiKey." + raw value).
enum class AIProvider { none, openAI, claude, custom };
// "system", "ai", "youdao"
enum class TranslationEngine { system, ai, youdao };
// "off", "machine", "ai"
enum class AutoTranslateMode { off, machine, ai };

QString rawValue(AIProvider value);
QString rawValue(TranslationEngine value);
QString rawValue(AutoTranslateMode value);
std::optional<AIProvider> aiProviderFromRaw(const QString &raw);
std::optional<TranslationEngine> translationEngineFromRaw(const QString &raw);
std::optional<AutoTranslateMode> autoTranslateModeFromRaw(const QString &raw);
const QList<AIProvider> &allAIProviders();
const QList<TranslationEngine> &allTranslationEngines();
const QList<AutoTranslateMode> &allAutoTranslateModes();
// none "未配置", openAI "OpenAI API", claude "Claude API", custom "自定义 API"
QString title(AIProvider value);
// off "关", machine "机翻", ai "AI"
QString title(AutoTranslateMode value);
