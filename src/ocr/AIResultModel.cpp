/*
 * Implements the result model's setters, its engine plumbing and the translation flow. Every plain
 * setter goes through assign, which compares, stores, then emits the field's own signal and
 * changed(). The engines and the settings pointer are process-wide, held in function-local statics
 * and shared by every model. runTranslation marks the model busy and starts a coroutine that owns
 * a reference to the model; the coroutine writes the result or the error and then clears the busy
 * flag. finishSystemTranslation ends the system engine's pending request the same way, and
 * abortOutstandingWork raises the cancel flag that runEngine checks.
 */
#include "ocr/AIResultModel.h"

#include "core/AppSettings.h"
#include "core/SettingsManager.h"

#include <QPointer>

namespace {
// One set of engines for every model, created empty on first use; until setTranslationEngines
// fills it, translationAvailable() is false and the translate calls do nothing.
AIResultModel::TranslationEngines &engines()
{
    static AIResultModel::TranslationEngines instance;
    return instance;
}

// A QPointer, so once the SettingsManager is destroyed settingsManager() returns null rather than
// a dangling pointer, and callers take their no-settings fallback.
QPointer<SettingsManager> &settingsSlot()
{
    static QPointer<SettingsManager> slot;
    return slot;
}

// Stores `value` and notifies through `signal`, unless it is unchanged.
template <typename T, typename Signal>
void assign(AIResultModel *model, T &field, const T &value, Signal signal)
{
    // Needs T to have ==; for std::optional<QString>, nullopt and an empty string compare unequal,
    // so switching between them still notifies.
    if (field == value)
        return;
    field = value;
    // Field signal first, then changed(): a slot on the field signal runs before any slot on
    // changed().
    emit(model->*signal)();
    emit model->changed();
}
} // namespace

// Fields are written directly, with no signals, since nothing can be connected yet; ocrText stays
// empty until recognition fills it.
std::shared_ptr<AIResultModel> AIResultModel::fromImage(const QImage &image)
{
    // The constructor is private, so the factories use new; owning the model by shared_ptr is what
    // later lets shared_from_this() work.
    std::shared_ptr<AIResultModel> model(new AIResultModel);
    model->m_image = image;
    model->m_isRecognizing = true;
    return model;
}

std::shared_ptr<AIResultModel> AIResultModel::fromText(const QString &text)
{
    std::shared_ptr<AIResultModel> model(new AIResultModel);
    // Goes through the setters, but no slot is connected yet; setIsRecognizing(false) matches the
    // default and emits nothing.
    model->setOcrText(text);
    model->setIsRecognizing(false);
    return model;
}

void AIResultModel::setOcrText(const QString &value) { assign(this, m_ocrText, value, &AIResultModel::ocrTextChanged); }
void AIResultModel::setIsRecognizing(bool value) { assign(this, m_isRecognizing, value, &AIResultModel::isRecognizingChanged); }
void AIResultModel::setAutoCopied(bool value) { assign(this, m_autoCopied, value, &AIResultModel::autoCopiedChanged); }
void AIResultModel::setResultTitle(const QString &value) { assign(this, m_resultTitle, value, &AIResultModel::resultTitleChanged); }
void AIResultModel::setResultText(const QString &value) { assign(this, m_resultText, value, &AIResultModel::resultTextChanged); }
void AIResultModel::setIsProcessing(bool value) { assign(this, m_isProcessing, value, &AIResultModel::isProcessingChanged); }
void AIResultModel::setProcessingLabel(const QString &value)
{
    assign(this, m_processingLabel, value, &AIResultModel::processingLabelChanged);
}
void AIResultModel::setErrorText(const std::optional<QString> &value)
{
    assign(this, m_errorText, value, &AIResultModel::errorTextChanged);
}
void AIResultModel::setSystemTranslationTick(qint64 value)
{
    assign(this, m_systemTranslationTick, value, &AIResultModel::systemTranslationTickChanged);
}

void AIResultModel::setSystemTranslationRequest(const std::optional<SystemTranslationRequest> &value)
{
    m_systemTranslationRequest = value;
    emit systemTranslationRequestChanged();
    emit changed();
}

void AIResultModel::editOcrText(const QString &value)
{
    // An unchanged value (for example the view writing back the text it was just given) neither
    // marks an edit nor notifies.
    if (value == m_ocrText)
        return;
    m_editsNotOnClipboard = true;
    setOcrText(value);
}

void AIResultModel::abortOutstandingWork()
{
    // exchange() returns the previous value, so only the first call emits aborted(); later calls
    // return at once.
    if (m_cancel->exchange(true))
        return;
    emit aborted();
}

void AIResultModel::setTranslationEngines(TranslationEngines value)
{
    engines() = std::move(value);
}

bool AIResultModel::translationAvailable()
{
    // Any one installed engine is enough to enable both translate buttons.
    return engines().machine || engines().ai || engines().system;
}

void AIResultModel::setSettingsManager(SettingsManager *settings)
{
    settingsSlot() = settings;
}

SettingsManager *AIResultModel::settingsManager()
{
    return settingsSlot().data();
}

void AIResultModel::runEngine(const std::function<void(const std::shared_ptr<AIResultModel> &)> &engine)
{
    // Once the panel is gone its text stays on this machine.
    if (!engine || isAborted())
        return;
    // The engine gets an owning pointer, so the model outlives the panel while that engine's work
    // runs.
    engine(shared_from_this());
}

void AIResultModel::autoTranslateIfNeeded()
{
    // A running translation drops this request rather than queueing it.
    if (m_ocrText.isEmpty() || m_isProcessing)
        return;
    SettingsManager *settings = settingsManager();
    // No settings means machine translation, the same default the window manager uses for the
    // picker.
    if (!settings) {
        translateWithMachine();
        return;
    }
    switch (settings->settings().ai.autoTranslate) {
    case AutoTranslateMode::off: break;
    case AutoTranslateMode::machine: translateWithMachine(); break;
    case AutoTranslateMode::ai: translateWithAI(); break;
    }
}

void AIResultModel::translateWithMachine() { runEngine(engines().machine); }
void AIResultModel::translateWithAI() { runEngine(engines().ai); }
void AIResultModel::translateWithSystem() { runEngine(engines().system); }

namespace {
// Parameters are taken by value, so the coroutine frame owns the model, the title and the job
// until the answer arrives, even after runTranslation has returned.
QCoro::Task<void> awaitTranslation(std::shared_ptr<AIResultModel> model, QString title,
                                   AIResultModel::TranslationJob job)
{
    // The job is called inside the frame, so whatever it captured lives as long as the frame does.
    auto running = job();
    const AIResultModel::TranslationOutcome outcome = co_await running;
    if (outcome) {
        model->setResultText(outcome.value());
        model->setResultTitle(title);
    } else {
        model->setErrorText(outcome.error().userMessage());
    }
    // Cleared on both paths and after the result, so the buttons re-enable only once the new text
    // or error is in place.
    model->setIsProcessing(false);
}
} // namespace

void AIResultModel::runTranslation(const QString &title, const QString &label, TranslationJob job)
{
    // An empty std::function counts as no job and is ignored like the other two cases.
    if (m_ocrText.isEmpty() || m_isProcessing || !job)
        return;
    setIsProcessing(true);
    // The old error is cleared so it disappears while this run is in progress; the old result
    // stays visible until it is replaced.
    setProcessingLabel(label);
    setErrorText(std::nullopt);
    // The returned task is not kept: the coroutine runs up to its co_await and resumes on its own
    // when the job answers.
    awaitTranslation(shared_from_this(), title, std::move(job));
}

void AIResultModel::finishSystemTranslation(const TranslationOutcome &outcome)
{
    if (!m_systemTranslationRequest)
        return;
    // Copied before the request is reset below, because the title lives inside that optional.
    const QString title = m_systemTranslationRequest->title;
    setIsProcessing(false);
    setSystemTranslationRequest(std::nullopt);
    if (outcome) {
        setResultText(outcome.value());
        setResultTitle(title);
    } else {
        setErrorText(outcome.error().userMessage());
    }
}
