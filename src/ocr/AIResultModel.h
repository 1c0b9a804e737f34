#pragma once
// The observable state of one result panel: an image whose text is being
// recognised, or a text brought in from elsewhere, with the translation shown
// under it. Lives on the GUI thread and is held by shared ownership: the panel,
// its view and every task started for it keep it alive, so an answer that
// arrives after the panel closed lands in a model nobody shows any more.
//
// Every setter stores silently when the value is unchanged and otherwise
// emits the field's signal followed by changed().
#include "core/AITypes.h"
#include "core/Expected.h"
#include "ocr/AIServiceError.h"

#include <QImage>
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class SettingsManager;

class AIResultModel : public QObject, public std::enable_shared_from_this<AIResultModel>
{
    Q_OBJECT
public:
    // A translation the system engine still has to run.
    struct SystemTranslationRequest {
        QString text;
        std::optional<QString> sourceCode; // none: the engine detects the language
        QString targetCode;
        QString title;                     // the result heading on success
        bool operator==(const SystemTranslationRequest &) const = default;
    };

    // A panel for an image whose text is still to be recognised.
    static std::shared_ptr<AIResultModel> fromImage(const QImage &image);
    // A panel for a text that is already known (no image, no recognition).
    static std::shared_ptr<AIResultModel> fromText(const QString &text);

    QImage image() const { return m_image; }
    QString ocrText() const { return m_ocrText; }
    bool isRecognizing() const { return m_isRecognizing; }
    bool autoCopied() const { return m_autoCopied; }
    QString resultTitle() const { return m_resultTitle; }
    QString resultText() const { return m_resultText; }
    bool isProcessing() const { return m_isProcessing; }
    QString processingLabel() const { return m_processingLabel; }
    std::optional<QString> errorText() const { return m_errorText; }
    std::optional<SystemTranslationRequest> systemTranslationRequest() const { return m_systemTranslationRequest; }
    qint64 systemTranslationTick() const { return m_systemTranslationTick; }

    void setOcrText(const QString &value);
    void setIsRecognizing(bool value);
    void setAutoCopied(bool value);
    void setResultTitle(const QString &value);
    void setResultText(const QString &value);
    void setIsProcessing(bool value);
    void setProcessingLabel(const QString &value);
    void setErrorText(const std::optional<QString> &value);
    // Always notifies, also when the request is the same.
    void setSystemTranslationRequest(const std::optional<SystemTranslationRequest> &value);
    void setSystemTranslationTick(qint64 value);

    // --- The user's edits ----------------------------------------------------
    // An edit typed into the source text (not an echo of ocrText).
    void editOcrText(const QString &value);
    // The clipboard changed (by the panel's copies or anyone else's): edits
    // made before it are no longer the newest thing the user put anywhere.
    void clipboardChanged() { m_editsNotOnClipboard = false; }
    // Whether the user typed into the source text since the clipboard last
    // changed; closing the panel then puts the edited text on the clipboard,
    // so nothing typed is lost.
    bool hasEditsNotOnClipboard() const { return m_editsNotOnClipboard && !m_ocrText.isEmpty(); }

    // --- Outstanding work -------------------------------------------------
    // The panel was dismissed: recognition still queued is dropped, and
    // running work must neither copy nor send the text anywhere any more.
    void abortOutstandingWork();
    bool isAborted() const { return m_cancel->load(); }
    // Handed to the recognition engine with every request for this model.
    std::shared_ptr<std::atomic<bool>> cancelFlag() const { return m_cancel; }

    // --- Translation --------------------------------------------------------
    // The translation engines plug in here; each gets the model by shared
    // ownership. Without them the panel offers no translation (its buttons
    // are disabled) and these operations do nothing.
    struct TranslationEngines {
        std::function<void(const std::shared_ptr<AIResultModel> &)> machine;
        std::function<void(const std::shared_ptr<AIResultModel> &)> ai;
        std::function<void(const std::shared_ptr<AIResultModel> &)> system;
    };
    static void setTranslationEngines(TranslationEngines engines);
    static bool translationAvailable();
    // The settings the panel reads and writes (the auto-translate choice);
    // none means the application state is not there.
    static void setSettingsManager(SettingsManager *settings);
    static SettingsManager *settingsManager();

    // After recognition and after the user changes the auto-translate
    // choice: translates as the auto-translate setting says (machine
    // translation when there are no settings). Nothing when the text is
    // empty, a translation runs or the panel was dismissed.
    void autoTranslateIfNeeded();
    void translateWithMachine();
    void translateWithAI();
    void translateWithSystem();

    // What an engine gives back: the text to show, or the failure.
    using TranslationOutcome = Expected<QString, AIFailure>;
    using TranslationJob = std::function<QCoro::Task<TranslationOutcome>()>;
    // Runs one Youdao or AI translation: dropped (not queued) when the text
    // is empty or a translation runs; while it runs the old result stays; on
    // success the result and its title replace it, on failure only the
    // error line is set. `job` is kept alive until it has answered.
    void runTranslation(const QString &title, const QString &label, TranslationJob job);
    // Ends the pending system translation; without one (the watchdog or the
    // engine came first) the outcome is ignored.
    void finishSystemTranslation(const TranslationOutcome &outcome);

signals:
    void ocrTextChanged();
    void isRecognizingChanged();
    void autoCopiedChanged();
    void resultTitleChanged();
    void resultTextChanged();
    void isProcessingChanged();
    void processingLabelChanged();
    void errorTextChanged();
    void systemTranslationRequestChanged();
    void systemTranslationTickChanged();
    void aborted();
    // After every notifying change of any field.
    void changed();

private:
    AIResultModel() = default;
    void runEngine(const std::function<void(const std::shared_ptr<AIResultModel> &)> &engine);

    QImage m_image;
    QString m_ocrText;
    bool m_isRecognizing = false;
    bool m_autoCopied = false;
    QString m_resultTitle;
    QString m_resultText;
    bool m_isProcessing = false;
    QString m_processingLabel;
    std::optional<QString> m_errorText;
    std::optional<SystemTranslationRequest> m_systemTranslationRequest;
    qint64 m_systemTranslationTick = 0;
    bool m_editsNotOnClipboard = false;
    std::shared_ptr<std::atomic<bool>> m_cancel = std::make_shared<std::atomic<bool>>(false);
};
