/*
 * Builds the result card once in the constructor, as six stacked rows, and from then on derives
 * every visible state from the model in refresh(), which runs on each changed() signal. The source
 * box is a stacked widget: a placeholder holds the spinner and status line, and the editable text
 * view is created only once there is text. The three model signals that can change the height
 * schedule the onLayoutChange callback for the next event-loop turn, and the window manager
 * answers it by resizing the window to fittingSize(). The picker writes the auto-translate choice
 * back to the settings and may start a translation. paintEvent draws the shadow into the
 * transparent margin, then the card fill and its border.
 */
#include "ocr/AIResultView.h"

#include "core/AppSettings.h"
#include "core/SettingsManager.h"
#include "ocr/AIResultModel.h"
#include "ocr/PanelParts.h"
#include "ocr/SelectableTextView.h"
#include "ui/ChromeBackground.h"
#include "ui/MicroSectionTitle.h"
#include "ui/Shapes.h"
#include "ui/ThemeButton.h"
#include "ui/ThemeSegmented.h"

#include <QClipboard>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {
constexpr int spacingSmall = 6;  // 5.6 rounded to whole pixels
constexpr int spacingStack = 8;  // 8.4
constexpr int cardPadding = 17;  // 16.8
constexpr double cardRadius = 12;

// Zero margins, so each row lines up with the card's padding and not an inset of its own.
QHBoxLayout *row(QWidget *parent = nullptr)
{
    auto *layout = new QHBoxLayout(parent);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacingSmall);
    return layout;
}

// Keeps its place in the layout while hidden (the progress row).
void keepPlaceWhenHidden(QWidget *widget)
{
    // With this set, hiding the progress row keeps its width in the action row, so the copy button
    // does not jump when a translation starts or ends.
    QSizePolicy policy = widget->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    widget->setSizePolicy(policy);
}

void copyToClipboard(const QString &text)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    // Each copy changes the clipboard, so the dataChanged connection in the constructor also
    // clears the model's unsaved-edits flag.
    clipboard->clear();
    clipboard->setText(text);
}
} // namespace

AIResultView::AIResultView(std::shared_ptr<AIResultModel> model, std::function<void()> onClose,
                           std::function<void()> onLayoutChange, AutoTranslateMode autoTranslate, int shadowMargin,
                           QWidget *parent)
    : QWidget(parent), m_model(std::move(model)), m_onClose(std::move(onClose)),
      m_onLayoutChange(std::move(onLayoutChange)), m_autoTranslate(autoTranslate), m_margin(shadowMargin)
{
    setAccessibleName(QStringLiteral("OCR 识别"));
    // The panel is dark whatever the system's appearance.
    setForcedAppearance(this, Appearance::dark);
    // The card's width plus the margin on both sides: 440 + 2 × 40 = 520 when translucent, 440
    // when opaque.
    setFixedWidth(cardWidth + 2 * m_margin);
    auto *stack = new QVBoxLayout(this);
    // The margin plus the padding on every side: 40 + 17 = 57 when translucent, 17 when opaque.
    stack->setContentsMargins(m_margin + cardPadding, m_margin + cardPadding, m_margin + cardPadding,
                              m_margin + cardPadding);
    stack->setSpacing(spacingStack);
    // With no size constraint the layout does not clamp the widget; the window's size comes from
    // fittingSize() through the manager.
    stack->setSizeConstraint(QLayout::SetNoConstraint);

    // 1. Header.
    auto *header = row();
    header->addWidget(new SymbolView(QStringLiteral("text.viewfinder"), 16, Theme::accent, this));
    header->addWidget(makePlainLabel(QStringLiteral("OCR 识别"), 13, Theme::text, this, Theme::weightMedium));
    header->addStretch(1);
    header->addWidget(makePlainLabel(QStringLiteral("自动翻译"), 11, Theme::text55, this));
    QList<ThemeSegmented::Option> options;
    for (AutoTranslateMode mode : allAutoTranslateModes()) {
        // Labels follow the order of allAutoTranslateModes(); any mode other than off and machine
        // gets the AI label.
        const QString label = mode == AutoTranslateMode::off       ? QStringLiteral("关")
                              : mode == AutoTranslateMode::machine ? QStringLiteral("机翻")
                                                                   : QStringLiteral("AI");
        // The mode is stored as an int and cast back to AutoTranslateMode in the selectionChanged
        // handler below.
        options.append({QVariant::fromValue(int(mode)), label});
    }
    m_picker = new ThemeSegmented(options, QVariant::fromValue(int(m_autoTranslate)), 11, true, this);
    m_picker->setAccessibleName(QStringLiteral("自动翻译"));
    connect(m_picker, &ThemeSegmented::selectionChanged, this,
            [this](const QVariant &value) { setAutoTranslate(AutoTranslateMode(value.toInt())); });
    header->addWidget(m_picker);
    header->addSpacing(spacingSmall);
    auto *close = new SymbolButton(QStringLiteral("xmark"), 10, Theme::text55, QStringLiteral("关闭"), this);
    connect(close, &QAbstractButton::clicked, this, [this] {
        // The manager passes its dismiss callback here; with an empty callback the button does
        // nothing.
        if (m_onClose)
            m_onClose();
    });
    header->addWidget(close);
    stack->addLayout(header);

    // 2. Source header.
    auto *sourceHeader = row();
    sourceHeader->addWidget(new MicroSectionTitle(QStringLiteral("识别原文"), this));
    sourceHeader->addWidget(makePlainLabel(QStringLiteral("可编辑"), 11, Theme::text55, this));
    // Shown or hidden by refresh() according to the model's autoCopied.
    m_copiedNotice = makePlainLabel(QStringLiteral("已自动复制到剪贴板"), 11, Theme::accent, this);
    sourceHeader->addWidget(m_copiedNotice);
    sourceHeader->addStretch(1);
    stack->addLayout(sourceHeader);

    // 3. Source box: the editable text once there is one, else progress or "no text".
    m_sourceStack = new QStackedWidget(this);
    m_sourcePlaceholder = new QWidget(m_sourceStack);
    auto *placeholder = new QVBoxLayout(m_sourcePlaceholder);
    placeholder->setContentsMargins(spacingStack, spacingStack, spacingStack, spacingStack);
    auto *placeholderRow = row();
    m_recognizingSpinner = new BusyIndicator(m_sourcePlaceholder);
    placeholderRow->addWidget(m_recognizingSpinner);
    m_placeholderLabel = makePlainLabel(QString(), 12, Theme::text55, m_sourcePlaceholder);
    placeholderRow->addWidget(m_placeholderLabel);
    placeholderRow->addStretch(1);
    placeholder->addLayout(placeholderRow);
    placeholder->addStretch(1);
    m_sourceStack->addWidget(m_sourcePlaceholder);
    stack->addWidget(new FieldBox(m_sourceStack, this));

    // 4. Actions.
    auto *actions = row();
    m_machineButton = new ThemeButton(QStringLiteral("机翻"), QString(), ThemeButton::Kind::primary, 13, this);
    m_machineButton->setAccessibleName(QStringLiteral("机翻"));
    connect(m_machineButton, &QAbstractButton::clicked, this, [this] { m_model->translateWithMachine(); });
    m_aiButton = new ThemeButton(QStringLiteral("AI 翻译"), QString(), ThemeButton::Kind::secondary, 13, this);
    m_aiButton->setAccessibleName(QStringLiteral("AI 翻译"));
    connect(m_aiButton, &QAbstractButton::clicked, this, [this] { m_model->translateWithAI(); });
    // Each translate button gets an opacity effect that starts switched off; refresh() turns it on
    // only while the button is disabled.
    for (ThemeButton *button : {m_machineButton, m_aiButton}) {
        auto *fade = new QGraphicsOpacityEffect(button);
        fade->setOpacity(disabledButtonOpacity);
        fade->setEnabled(false);
        button->setGraphicsEffect(fade);
        actions->addWidget(button);
    }
    m_progressRow = new QWidget(this);
    auto *progress = row(m_progressRow);
    progress->addWidget(new BusyIndicator(m_progressRow));
    m_progressLabel = makePlainLabel(QString(), 12, Theme::text55, m_progressRow);
    progress->addWidget(m_progressLabel);
    keepPlaceWhenHidden(m_progressRow);
    actions->addWidget(m_progressRow);
    actions->addStretch(1);
    auto *copy = new ThemeButton(QStringLiteral("复制"), QString(), ThemeButton::Kind::secondary, 13, this);
    copy->setAccessibleName(QStringLiteral("复制"));
    // Copies the model's current text, which includes the user's edits, because editOcrText writes
    // them into the model.
    connect(copy, &QAbstractButton::clicked, this, [this] { copyToClipboard(m_model->ocrText()); });
    actions->addWidget(copy);
    stack->addLayout(actions);

    // 5. Error line.
    m_errorLabel = makePlainLabel(QString(), 12, Theme::danger, this);
    m_errorLabel->setWordWrap(true);
    m_errorLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_errorLabel->setAccessibleName(QStringLiteral("错误"));
    stack->addWidget(m_errorLabel);

    // 6. Result group.
    m_resultGroup = new QWidget(this);
    auto *result = new QVBoxLayout(m_resultGroup);
    result->setContentsMargins(0, 0, 0, 0);
    result->setSpacing(spacingStack);
    m_resultTitle = new MicroSectionTitle(QString(), m_resultGroup);
    result->addWidget(m_resultTitle);
    m_resultView = new SelectableTextView(QString(), false, nullptr, m_resultGroup);
    result->addWidget(new FieldBox(m_resultView, m_resultGroup));
    auto *resultActions = row();
    resultActions->addStretch(1);
    auto *copyResult = new ThemeButton(QStringLiteral("复制结果"), QString(), ThemeButton::Kind::secondary, 13, m_resultGroup);
    copyResult->setAccessibleName(QStringLiteral("复制结果"));
    connect(copyResult, &QAbstractButton::clicked, this, [this] { copyToClipboard(m_model->resultText()); });
    resultActions->addWidget(copyResult);
    result->addLayout(resultActions);
    stack->addWidget(m_resultGroup);

    AIResultModel *raw = m_model.get();
    // Any clipboard change, including the panel's own copies and the auto-copy after recognition,
    // clears the model's unsaved-edits flag.
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, [this] { m_model->clipboardChanged(); });
    // changed() follows every notifying setter, so refresh() may run several times in one update;
    // it rewrites all the widgets each time.
    connect(raw, &AIResultModel::changed, this, &AIResultView::refresh);
    // Only these change the height; the panel fits itself after this layout pass.
    connect(raw, &AIResultModel::isRecognizingChanged, this, &AIResultView::scheduleLayoutChange);
    connect(raw, &AIResultModel::resultTextChanged, this, &AIResultView::scheduleLayoutChange);
    connect(raw, &AIResultModel::errorTextChanged, this, &AIResultView::scheduleLayoutChange);
    // Brings the widgets in line with the model before any signal fires, for example the spinner
    // of a model made by fromImage.
    refresh();
}

QRect AIResultView::cardRect() const
{
    // The card is the widget inset by the margin, e.g. a 520-px-wide widget with margin 40 gives a
    // card from x = 40 to x = 480, 440 px wide.
    return rect().adjusted(m_margin, m_margin, -m_margin, -m_margin);
}

QSize AIResultView::fittingSize() const
{
    const int w = cardWidth + 2 * m_margin;
    QLayout *l = layout();
    // Activating first applies the visibility changes made by refresh(), so the height measured
    // reflects the rows as they are now shown.
    l->activate();
    // The error label word-wraps, so its height depends on the width; when the layout supports
    // height-for-width, the height is asked for at exactly w.
    const int h = l->hasHeightForWidth() ? l->totalHeightForWidth(w) : l->totalSizeHint().height();
    return {w, h};
}

void AIResultView::scheduleLayoutChange()
{
    QPointer<AIResultView> weak(this);
    // The field signals fire before changed(), so refresh() has not yet run when this is called;
    // deferring by a zero timer measures after refresh() has updated the rows.
    QTimer::singleShot(0, this, [weak] {
        if (weak && weak->m_onLayoutChange)
            weak->m_onLayoutChange();
    });
}

void AIResultView::setAutoTranslate(AutoTranslateMode mode)
{
    // An unchanged mode returns early, which also stops any re-entry through the picker with the
    // same value.
    if (mode == m_autoTranslate)
        return;
    m_autoTranslate = mode;
    m_picker->setSelection(QVariant::fromValue(int(mode)));
    // The choice is saved only when settings exist; without them it holds for this view alone.
    if (SettingsManager *settings = AIResultModel::settingsManager())
        settings->update([mode](AppSettings &s) { s.ai.autoTranslate = mode; });
    // Only when there is no result yet, so changing the mode does not replace a translation
    // already shown. autoTranslateIfNeeded reads the mode from the settings just written, and
    // without settings it translates by machine whatever was picked.
    if (mode != AutoTranslateMode::off && m_model->resultText().isEmpty())
        m_model->autoTranslateIfNeeded();
}

void AIResultView::refreshSource()
{
    // Once the text view exists it stays on show, so when the user deletes all the text the editor
    // remains in place and the "no text" placeholder does not replace it.
    const bool showText = !m_model->isRecognizing() && (!m_model->ocrText().isEmpty() || m_sourceView);
    if (showText) {
        if (!m_sourceView) {
            // A weak pointer, so the editor's callback does not add ownership of the model, and
            // edits arriving after the model is gone are dropped.
            std::weak_ptr<AIResultModel> weak = m_model;
            m_sourceView = new SelectableTextView(m_model->ocrText(), true, [weak](const QString &text) {
                if (auto model = weak.lock())
                    model->editOcrText(text);
            }, m_sourceStack);
            m_sourceStack->addWidget(m_sourceView);
        }
        // Also called for the user's own edits: editOcrText → changed() → refresh() passes the
        // same text back here.
        m_sourceView->setText(m_model->ocrText());
        m_sourceStack->setCurrentWidget(m_sourceView);
        return;
    }
    // Reached while recognising or when recognition produced no text; the spinner shows only in
    // the first case, and the label font is 12 while recognising and 13 otherwise.
    m_recognizingSpinner->setVisible(m_model->isRecognizing());
    m_placeholderLabel->setFont(Theme::font(m_model->isRecognizing() ? 12 : 13));
    m_placeholderLabel->setText(m_model->isRecognizing() ? QStringLiteral("识别中…") : QStringLiteral("（无文字）"));
    m_sourceStack->setCurrentWidget(m_sourcePlaceholder);
}

void AIResultView::refresh()
{
    m_copiedNotice->setVisible(m_model->autoCopied());
    refreshSource();

    const bool translatable = AIResultModel::translationAvailable();
    for (ThemeButton *button : {m_machineButton, m_aiButton}) {
        // Buttons are enabled only when some engine is installed and no translation is running.
        const bool enabled = translatable && !m_model->isProcessing();
        button->setEnabled(enabled);
        // A disabled translate button is faded, so a running translation
        // reads at a glance; the effect is off while enabled (no extra pass).
        auto *fade = static_cast<QGraphicsOpacityEffect *>(button->graphicsEffect());
        fade->setEnabled(!enabled);
    }
    // The row's space is kept while hidden, so showing it does not change the height.
    m_progressRow->setVisible(m_model->isProcessing());
    m_progressLabel->setText(m_model->processingLabel());

    const std::optional<QString> error = m_model->errorText();
    // The label's visibility follows the optional, so a present but empty error string still shows
    // the label.
    m_errorLabel->setVisible(error.has_value());
    m_errorLabel->setText(error.value_or(QString()));

    const bool hasResult = !m_model->resultText().isEmpty();
    // The group appears only once there is result text; a title without text keeps it hidden.
    m_resultGroup->setVisible(hasResult);
    m_resultTitle->setText(m_model->resultTitle());
    m_resultView->setText(m_model->resultText());
}

void AIResultView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(cardRect());
    // Without a margin there is no room around the card, so no shadow is drawn.
    if (m_margin > 0)
        paintChromeShadow(p, card, cardRadius, Theme::panelChrome, Appearance::dark);
    const QPainterPath shape = continuousRoundedRect(card, cardRadius);
    // The blurred material's stand-in with the panel surface over it.
    p.fillPath(shape, Theme::surface.withOpacity(m_margin > 0 ? 0.97 : 1.0).resolve(Appearance::dark));
    // The border is painted last, over the fill.
    paintChromeBorder(p, card, cardRadius, Theme::panelChrome, Appearance::dark);
}
