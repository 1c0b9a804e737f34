#include "ocr/SystemTranslator.h"

#include "core/Log.h"
#include "ocr/LanguageDetector.h"

#include <QTimer>

void UnavailableSystemTranslator::translate(const QString &, const std::optional<QString> &, const QString &,
                                            std::function<void(AIResultModel::TranslationOutcome)> done)
{
    if (done)
        done(unexpected(AIFailure(AIServiceError::systemTranslationUnavailable())));
}

SystemTranslation::SystemTranslation(std::shared_ptr<SystemTranslator> translator, int watchdogMs)
    : m_translator(std::move(translator)), m_watchdogMs(watchdogMs)
{
}

void SystemTranslation::start(const std::shared_ptr<AIResultModel> &model, const QString &configuredTarget)
{
    if (!model || model->ocrText().isEmpty() || model->isProcessing())
        return;
    if (!m_translator || !m_translator->isAvailable()) {
        model->setErrorText(AIServiceError::systemTranslationUnavailable().errorDescription());
        return;
    }
    const std::optional<QString> detected = detectLanguage(model->ocrText());
    const QString target = translationTarget(configuredTarget, detected);
    qCInfo(lcAI, "System translate: source=%s target=%s", qUtf8Printable(detected.value_or(QStringLiteral("auto"))),
           qUtf8Printable(target));
    model->setIsProcessing(true);
    model->setProcessingLabel(QStringLiteral("机翻中…"));
    model->setErrorText(std::nullopt);
    const QString title = QStringLiteral("机翻译文（%1）").arg(languageDisplayName(target));
    model->setSystemTranslationRequest(AIResultModel::SystemTranslationRequest{model->ocrText(), detected, target, title});
    const qint64 tick = model->systemTranslationTick() + 1;
    model->setSystemTranslationTick(tick);

    // The watchdog belongs to this request alone: a newer one (another tick)
    // or a finished one leaves it without effect.
    std::weak_ptr<AIResultModel> weak = model;
    QTimer::singleShot(m_watchdogMs, [weak, tick] {
        const auto alive = weak.lock();
        if (alive && alive->isProcessing() && alive->systemTranslationTick() == tick && alive->systemTranslationRequest())
            alive->finishSystemTranslation(unexpected(AIFailure(AIServiceError::systemTranslationFailed())));
    });
    m_translator->translate(model->ocrText(), detected, target, [weak, tick](AIResultModel::TranslationOutcome outcome) {
        const auto alive = weak.lock();
        // An answer for an earlier request must not end a newer one.
        if (alive && alive->systemTranslationTick() == tick)
            alive->finishSystemTranslation(outcome);
    });
}
