#pragma once
// The content of the result panel: a dark card 440 px wide with the editable
// source text, the translate and copy buttons, the auto-translate choice, the
// progress of a running translation, the last error and the translation with
// its own copy button. It reads everything from its model and changes the
// window only through its two callbacks.
//
// Where a compositor blends the window, the card has a 40-px transparent
// margin into which its shadow is drawn; an opaque window has neither.
#include "core/AITypes.h"

#include <QWidget>

#include <functional>
#include <memory>

class AIResultModel;
class BusyIndicator;
class FieldBox;
class MicroSectionTitle;
class QLabel;
class QPlainTextEdit;
class QStackedWidget;
class SelectableTextView;
class ThemeButton;
class ThemeSegmented;

class AIResultView : public QWidget
{
    Q_OBJECT
public:
    AIResultView(std::shared_ptr<AIResultModel> model, std::function<void()> onClose,
                 std::function<void()> onLayoutChange, AutoTranslateMode autoTranslate, int shadowMargin,
                 QWidget *parent = nullptr);

    static constexpr int cardWidth = 440;
    static constexpr int translucentMargin = 40;
    // 机翻 and AI 翻译 while they cannot be pressed.
    static constexpr double disabledButtonOpacity = 0.45;

    const std::shared_ptr<AIResultModel> &model() const { return m_model; }
    void setOnLayoutChange(std::function<void()> callback) { m_onLayoutChange = std::move(callback); }
    AutoTranslateMode autoTranslate() const { return m_autoTranslate; }
    // The size the content wants at the card's fixed width.
    QSize fittingSize() const;
    QRect cardRect() const;

    // For tests and the snapshot renderer.
    SelectableTextView *sourceTextView() const { return m_sourceView; }
    SelectableTextView *resultTextView() const { return m_resultView; }
    ThemeSegmented *autoTranslatePicker() const { return m_picker; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();
    void refreshSource();
    void setAutoTranslate(AutoTranslateMode mode);
    void scheduleLayoutChange();

    std::shared_ptr<AIResultModel> m_model;
    std::function<void()> m_onClose;
    std::function<void()> m_onLayoutChange;
    AutoTranslateMode m_autoTranslate;
    int m_margin;

    ThemeSegmented *m_picker = nullptr;
    QLabel *m_copiedNotice = nullptr;
    QStackedWidget *m_sourceStack = nullptr;
    QWidget *m_sourcePlaceholder = nullptr;
    BusyIndicator *m_recognizingSpinner = nullptr;
    QLabel *m_placeholderLabel = nullptr;
    SelectableTextView *m_sourceView = nullptr;
    ThemeButton *m_machineButton = nullptr;
    ThemeButton *m_aiButton = nullptr;
    QWidget *m_progressRow = nullptr;
    QLabel *m_progressLabel = nullptr;
    QLabel *m_errorLabel = nullptr;
    QWidget *m_resultGroup = nullptr;
    MicroSectionTitle *m_resultTitle = nullptr;
    SelectableTextView *m_resultView = nullptr;
};
