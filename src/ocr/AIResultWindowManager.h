#pragma once
// The single owner of the floating result panel. present() closes every
// earlier panel, shows a new one centred on the screen under the mouse and,
// when the model holds an image, recognises its text on the engine's worker:
// a non-empty text goes to the clipboard and on to translation; results and
// errors are shown in the panel, nothing is reported to the caller.
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include "ocr/AIService.h"

#include <QCoro/QCoroTask>

#include <memory>

class AIKeyablePanel;
class AIResultModel;
class AIResultView;

class AIResultWindowManager : public QObject
{
    Q_OBJECT
public:
    static AIResultWindowManager &shared();

    // The recognition service (AppState's); without one a LocalAIService of
    // the manager's own is used. The service must outlive its use.
    void setService(AIService *service) { m_service = service; }
    AIService &service();

    void present(std::shared_ptr<AIResultModel> model);
    // Shows a text brought in from elsewhere and translates it at once (AI
    // when the auto-translate setting says so, else machine translation;
    // "off" does not hold this one back).
    void show(const QString &text);
    // Closes one panel and aborts its model's outstanding work.
    void dismiss(AIKeyablePanel *panel);
    // Fits the panel to its view's content: at most maxPanelHeight high, the
    // top edge kept, changes of 1 px or less ignored.
    void fitPanel(AIKeyablePanel *panel, AIResultView *view);
    static constexpr int maxPanelHeight = 680;

    // The open panels (at most one).
    QList<AIKeyablePanel *> panels() const;
    // The model of the panel presented last, also after it closed (harness).
    std::shared_ptr<AIResultModel> debugLatestModel() const { return m_debugLatestModel; }

signals:
    void presented();

private:
    AIResultWindowManager() = default;
    static QCoro::Task<void> runRecognition(std::shared_ptr<AIResultModel> model, AIService *service);

    QList<QPointer<AIKeyablePanel>> m_panels;
    std::shared_ptr<AIResultModel> m_debugLatestModel;
    AIService *m_service = nullptr;
    std::unique_ptr<AIService> m_ownService;
};
