/*
 * Owns the result panels and their life cycle: present() closes every earlier panel, builds a
 * window around a new view for the given model, centres it, shows it and, for image models, starts
 * recognition. Panels, views and the manager reach each other only through QPointers captured in
 * callbacks, so a callback that fires after any of them has been deleted does nothing.
 * runRecognition writes the recognised text into the model, copies it to the clipboard and
 * triggers automatic translation. dismiss() and closePanel() tear a panel down, and fitPanel()
 * resizes a window to its view's content, capped in height and keeping the top edge fixed.
 */
#include "ocr/AIResultWindowManager.h"

#include "core/AppSettings.h"
#include "core/Log.h"
#include "core/SettingsManager.h"
#include "ocr/AIKeyablePanel.h"
#include "ocr/AIResultModel.h"
#include "ocr/AIResultView.h"
#include "ocr/LocalAIService.h"
#include "platform/X11Desktop.h"
#include "ui/Appearance.h"
#include "ui/ChromeBackground.h"

#include <QClipboard>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

AIResultWindowManager &AIResultWindowManager::shared()
{
    // Created on first call; as a heap object behind a static pointer it is not destroyed at
    // static teardown.
    static AIResultWindowManager *instance = new AIResultWindowManager;
    return *instance;
}

AIService &AIResultWindowManager::service()
{
    // A service set from outside takes precedence; otherwise a LocalAIService is created once and
    // reused afterwards.
    if (m_service)
        return *m_service;
    if (!m_ownService)
        m_ownService = std::make_unique<LocalAIService>();
    return *m_ownService;
}

QList<AIKeyablePanel *> AIResultWindowManager::panels() const
{
    QList<AIKeyablePanel *> out;
    // Entries whose window has already been deleted (after deleteLater ran) read as null and are
    // skipped.
    for (const QPointer<AIKeyablePanel> &panel : m_panels)
        if (panel)
            out << panel.data();
    return out;
}

namespace {
// Orders a panel out for good: its monitors go, text the user typed and has
// not put anywhere yet goes to the clipboard (a click outside must not throw
// it away), its model's outstanding work is aborted (nothing more is copied
// or translated for it), and the window is deleted once control returns to
// the event loop.
void closePanel(AIKeyablePanel *panel)
{
    // The monitors go first, so a click arriving during teardown cannot request a second
    // dismissal.
    panel->removeMonitors();
    if (auto *view = panel->findChild<AIResultView *>()) {
        const std::shared_ptr<AIResultModel> &model = view->model();
        if (model->hasEditsNotOnClipboard()) {
            QClipboard *clipboard = QGuiApplication::clipboard();
            clipboard->clear();
            clipboard->setText(model->ocrText());
            // Clears the flag at once, so a second close of the same model does not copy the text
            // again.
            model->clipboardChanged();
            qCInfo(lcAI) << "Edited text copied as the panel closed";
        }
        // Runs after the copy, so the edits are saved before the model is marked aborted.
        model->abortOutstandingWork();
    }
    panel->hide();
    // deleteLater, because this can be called from the panel's own key or mouse handler, while the
    // panel is still on the call stack.
    panel->deleteLater();
}
} // namespace

void AIResultWindowManager::present(std::shared_ptr<AIResultModel> model)
{
    m_debugLatestModel = model;
    // Every earlier panel is closed, so after this only the new panel remains in m_panels.
    for (const QPointer<AIKeyablePanel> &panel : std::as_const(m_panels))
        if (panel)
            closePanel(panel);
    m_panels.clear();

    auto *panel = new AIKeyablePanel;
    setForcedAppearance(panel, Appearance::dark);
    const bool translucent = setTranslucentWhereComposited(panel);

    QPointer<AIKeyablePanel> weakPanel(panel);
    QPointer<AIResultWindowManager> weakManager(this);
    // Used for Esc and clicks outside the panel as well as the view's close button; if the manager
    // or the panel is gone, it does nothing.
    auto dismissThis = [weakPanel, weakManager] {
        if (weakManager && weakPanel)
            weakManager->dismiss(weakPanel.data());
    };
    panel->onDismissRequest = dismissThis;

    SettingsManager *settings = AIResultModel::settingsManager();
    // Without settings the picker starts at machine, the same fallback the model uses.
    const AutoTranslateMode autoTranslate = settings ? settings->settings().ai.autoTranslate : AutoTranslateMode::machine;
    const int margin = translucent ? AIResultView::translucentMargin : 0;
    panel->setCardMargin(margin);
    // Constructed with an empty layout callback, which is replaced just below.
    auto *view = new AIResultView(model, dismissThis, {}, autoTranslate, margin, panel);
    QPointer<AIResultView> weakView(view);
    // Set after construction: the callback needs the view itself.
    view->setOnLayoutChange([weakPanel, weakView, weakManager] {
        if (weakPanel && weakView && weakManager)
            weakManager->fitPanel(weakPanel.data(), weakView.data());
    });
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    layout->addWidget(view);

    // Centred on the screen under the mouse, else the primary one.
    const QSize size = view->fittingSize();
    QPoint origin(0, 0);
    // The window is centred by subtracting half its size from the screen's centre, e.g. a
    // 1920×1080 screen at (0,0) and a 520×400 window give the origin (700,340); without a screen
    // it is placed at (0,0).
    if (QScreen *screen = X11Desktop::screenUnderMouse())
        origin = screen->geometry().center() - QPoint(size.width() / 2, size.height() / 2);
    panel->setGeometry(QRect(origin, size));

    m_panels << panel;
    panel->show();
    panel->raise();
    panel->activateWindow();
    X11Desktop::showOnAllDesktops(panel);
    // The click monitors are installed only after the panel is shown and activated.
    panel->installClickMonitors();

    // Only models made from an image have one; text models skip recognition.
    if (!model->image().isNull())
        runRecognition(model, &service());
    qCInfo(lcAI) << "AI result panel presented";
    emit presented();
}

QCoro::Task<void> AIResultWindowManager::runRecognition(std::shared_ptr<AIResultModel> model, AIService *service)
{
    // The cancel flag travels with the request, so recognition still queued can be dropped after
    // dismissal.
    auto job = service->recognizeText(model->image(), model->cancelFlag());
    const Expected<QString, RecognitionError> result = co_await job;
    if (model->isAborted()) {
        // Dismissed meanwhile: the text goes nowhere.
        model->setIsRecognizing(false);
        co_return;
    }
    if (result) {
        const QString text = result.value();
        model->setOcrText(text);
        // An empty result is shown as an error line and is neither copied nor translated.
        if (!text.isEmpty()) {
            QClipboard *clipboard = QGuiApplication::clipboard();
            clipboard->clear();
            clipboard->setText(text);
            // Set before translating; autoTranslateIfNeeded relies on the ocrText stored just
            // above.
            model->setAutoCopied(true);
            model->autoTranslateIfNeeded();
        } else {
            model->setErrorText(QStringLiteral("未识别到文字"));
        }
    } else {
        qCWarning(lcAI) << "Text recognition failed:" << result.error().message;
        model->setErrorText(result.error().userMessage());
    }
    // Cleared last on every path that was not aborted; its signal makes the view swap the
    // placeholder and refit the window.
    model->setIsRecognizing(false);
}

void AIResultWindowManager::show(const QString &text)
{
    auto model = AIResultModel::fromText(text);
    present(model);
    SettingsManager *settings = AIResultModel::settingsManager();
    // Only the ai setting picks AI; every other value, including off and no settings, gets machine
    // translation here.
    if (settings && settings->settings().ai.autoTranslate == AutoTranslateMode::ai)
        model->translateWithAI();
    else
        model->translateWithMachine();
}

void AIResultWindowManager::dismiss(AIKeyablePanel *panel)
{
    if (!panel)
        return;
    closePanel(panel);
    // Drops this panel and also any entries whose window is already gone.
    m_panels.removeIf([panel](const QPointer<AIKeyablePanel> &p) { return !p || p.data() == panel; });
}

void AIResultWindowManager::fitPanel(AIKeyablePanel *panel, AIResultView *view)
{
    if (!panel || !view)
        return;
    const QSize fitting = view->fittingSize();
    // A zero or negative size is ignored and the window is left as it is.
    if (fitting.width() <= 0 || fitting.height() <= 0)
        return;
    const int height = std::min(fitting.height(), maxPanelHeight);
    const QRect frame = panel->geometry();
    // Differences of at most 1 px in both directions are ignored, so small rounding changes do not
    // resize the window.
    if (std::abs(frame.height() - height) <= 1 && std::abs(frame.width() - fitting.width()) <= 1)
        return;
    // Qt's y grows downwards: keeping y keeps the top edge, the panel grows down.
    panel->setGeometry(frame.x(), frame.y(), fitting.width(), height);
}
