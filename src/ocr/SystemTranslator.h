#pragma once
// The on-device translation engine behind the panel's "机翻" when the engine
// setting is "system". Linux has no such engine for the panel's languages:
// UnavailableSystemTranslator says so at once. SystemTranslation keeps the
// logic an engine needs around it (the pending request, the tick that ties
// each watchdog to its own request, the watchdog) so an engine can be
// plugged in later and the logic is tested with fakes.
#include "ocr/AIResultModel.h"

#include <functional>
#include <memory>
#include <optional>

class SystemTranslator
{
public:
    virtual ~SystemTranslator() = default;
    // False: the panel shows the unavailable text and no progress.
    virtual bool isAvailable() const = 0;
    // Translates and calls `done` once on the GUI thread, possibly never
    // (the watchdog then ends the request).
    virtual void translate(const QString &text, const std::optional<QString> &sourceCode, const QString &targetCode,
                           std::function<void(AIResultModel::TranslationOutcome)> done) = 0;
};

class UnavailableSystemTranslator : public SystemTranslator
{
public:
    bool isAvailable() const override { return false; }
    void translate(const QString &, const std::optional<QString> &, const QString &,
                   std::function<void(AIResultModel::TranslationOutcome)> done) override;
};

class SystemTranslation
{
public:
    static constexpr int defaultWatchdogMs = 20000;
    SystemTranslation(std::shared_ptr<SystemTranslator> translator, int watchdogMs = defaultWatchdogMs);

    // Translates the model's text into `configuredTarget` (as the target rule
    // turns it). Nothing when the text is empty or a translation runs.
    void start(const std::shared_ptr<AIResultModel> &model, const QString &configuredTarget);

    int watchdogMs() const { return m_watchdogMs; }

private:
    std::shared_ptr<SystemTranslator> m_translator;
    int m_watchdogMs;
};
