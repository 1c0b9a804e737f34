#include "devtools/AIPanelShowcase.h"

#include "ocr/AIResultModel.h"
#include "ocr/AIResultView.h"
#include "ocr/PanelParts.h"
#include "ui/Appearance.h"
#include "ui/Shapes.h"
#include "ui/ThemeButton.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {
constexpr int pad = 11;         // 11.2
constexpr int stackSpacing = 8; // 8.4
constexpr int rowSpacing = 6;   // 5.6

// The rounded text card of the panel around a column of labels.
QWidget *textCard(QWidget *parent, QVBoxLayout **column)
{
    auto *content = new QWidget;
    *column = new QVBoxLayout(content);
    (*column)->setContentsMargins(0, 0, 0, 0);
    (*column)->setSpacing(rowSpacing);
    return new FieldBox(content, parent, 0, stackSpacing);
}

// The surface card with radius 12 that holds the column.
class SurfaceCard : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillPath(continuousRoundedRect(QRectF(rect()), 12), Theme::surface.resolve(this));
    }
};

QLabel *tracked(QLabel *label)
{
    QFont f = label->font();
    f.setLetterSpacing(QFont::AbsoluteSpacing, 1);
    label->setFont(f);
    return label;
}

QLabel *wrapped(QLabel *label)
{
    label->setWordWrap(true);
    return label;
}

QImage grabWidget(QWidget &widget, const QSize &size)
{
    widget.ensurePolished();
    widget.resize(size);
    if (widget.layout())
        widget.layout()->activate();
    return widget.grab().toImage();
}
} // namespace

AIPanelShowcase::AIPanelShowcase(bool isEN, QWidget *parent) : QWidget(parent), m_isEN(isEN)
{
    setForcedAppearance(this, Appearance::dark);
    auto t = [isEN](const char *en, const char *zh) { return QString::fromUtf8(isEN ? en : zh); };

    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(pad, pad, pad, pad);
    auto *card = new SurfaceCard(this);
    card->setFixedWidth(cardWidth);
    page->addWidget(card);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(pad, pad, pad, pad);
    column->setSpacing(stackSpacing);

    auto *header = new QHBoxLayout;
    header->setSpacing(rowSpacing);
    auto *viewfinder = new SymbolView(QStringLiteral("text.viewfinder"), 16, Theme::accent, card);
    header->addWidget(viewfinder);
    header->addWidget(makePlainLabel(t("Text Recognition", "OCR 识别"), 15, Theme::text, card, Theme::weightMedium));
    header->addStretch(1);
    header->addWidget(new SymbolView(QStringLiteral("xmark"), 12, Theme::text55, card));
    column->addLayout(header);

    auto *labelRow = new QHBoxLayout;
    labelRow->setSpacing(rowSpacing);
    labelRow->addWidget(tracked(makePlainLabel(t("RECOGNIZED TEXT", "识别原文"), 10, Theme::text70, card)));
    labelRow->addWidget(makePlainLabel(t("Copied to clipboard", "已自动复制到剪贴板"), 11, Theme::accent, card));
    labelRow->addStretch(1);
    column->addLayout(labelRow);

    QVBoxLayout *sourceColumn = nullptr;
    QWidget *source = textCard(card, &sourceColumn);
    sourceColumn->addWidget(makePlainLabel(t("缘分", "serendipity"), 13, Theme::text, source));
    column->addWidget(source);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(rowSpacing);
    const std::pair<const char *, const char *> titles[] = {{"Translate", "机翻"}, {"AI Translate", "AI 翻译"}, {"Copy", "复制"}};
    for (int i = 0; i < 3; ++i) {
        if (i == 2)
            buttons->addStretch(1);
        const QString title = t(titles[i].first, titles[i].second);
        auto *b = new ThemeButton(title, QString(), i == 0 ? ThemeButton::Kind::primary : ThemeButton::Kind::secondary, 13, card);
        b->setAccessibleName(title);
        buttons->addWidget(b);
    }
    column->addLayout(buttons);

    column->addWidget(tracked(makePlainLabel(t("YOUDAO DICTIONARY", "有道词典"), 10, Theme::text70, card)));
    QVBoxLayout *d = nullptr;
    QWidget *dictionary = textCard(card, &d);
    d->addWidget(wrapped(makePlainLabel(t("fateful affinity; destiny that brings people together", "意外发现珍宝的运气"), 13,
                                        Theme::text, dictionary, Theme::weightMedium)));
    d->addWidget(makePlainLabel(t("Pinyin: yuán fèn", "英 [ˌserənˈdɪpəti]  美 [ˌserənˈdɪpəti]"), 12, Theme::accent, dictionary));
    d->addWidget(wrapped(makePlainLabel(t("n. fate or chance that brings people together; predestined relationship",
                                          "n. 意外发现珍奇事物的才能；机缘凑巧"),
                                        13, Theme::text, dictionary)));
    auto *example = new QVBoxLayout;
    example->setSpacing(3); // 2.8
    example->addWidget(makePlainLabel(t("Example", "例句"), 11, Theme::text55, dictionary));
    example->addWidget(wrapped(makePlainLabel(t("我们的相遇是一种缘分。", "Meeting her was pure serendipity."), 13, Theme::text, dictionary)));
    example->addWidget(wrapped(makePlainLabel(t("Our meeting was a kind of destiny.", "遇见她纯属机缘巧合。"), 13, Theme::text55, dictionary)));
    d->addLayout(example);
    column->addWidget(dictionary);
}

void AIPanelShowcase::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Theme::background.resolve(this));
}

QSize AIPanelShowcase::naturalSize() const
{
    const int width = cardWidth + 2 * pad;
    QLayout *l = layout();
    l->activate();
    return {width, l->hasHeightForWidth() ? l->totalHeightForWidth(width) : l->totalSizeHint().height()};
}

QImage renderAIPanelShowcase(bool isEN)
{
    AIPanelShowcase showcase(isEN);
    return grabWidget(showcase, showcase.naturalSize());
}

QList<std::pair<QString, QImage>> renderAIResultPanelStates()
{
    const QString sample = QStringLiteral("Quorvel 截图工具\nSelect an area and read its text\n识别结果已复制");
    struct State {
        const char *name;
        std::function<void(AIResultModel &)> set;
        bool recognizing = false;
    };
    const State states[] = {
        {"ai-panel-recognizing", [](AIResultModel &) {}, true},
        {"ai-panel-recognized", [&](AIResultModel &m) { m.setOcrText(sample); m.setAutoCopied(true); }},
        {"ai-panel-no-text", [](AIResultModel &m) { m.setErrorText(QStringLiteral("未识别到文字")); }},
        {"ai-panel-error",
         [](AIResultModel &m) { m.setErrorText(QStringLiteral("文字识别缺少语言数据，请安装 tesseract-ocr-chi-sim")); }},
        {"ai-panel-translating",
         [&](AIResultModel &m) {
             m.setOcrText(sample);
             m.setAutoCopied(true);
             m.setIsProcessing(true);
             m.setProcessingLabel(QStringLiteral("机翻中…"));
         }},
        {"ai-panel-translated",
         [&](AIResultModel &m) {
             m.setOcrText(sample);
             m.setAutoCopied(true);
             m.setResultTitle(QStringLiteral("机翻译文（English）"));
             m.setResultText(QStringLiteral("Quorvel screenshot tool\nSelect an area and read its text\nThe result was copied"));
         }},
    };
    QList<std::pair<QString, QImage>> out;
    for (const State &s : states) {
        std::shared_ptr<AIResultModel> model = AIResultModel::fromImage(QImage(1, 1, QImage::Format_RGB32));
        if (!s.recognizing)
            model->setIsRecognizing(false);
        s.set(*model);
        // Without a window of its own the card is drawn without the shadow margin.
        AIResultView view(model, {}, {}, AutoTranslateMode::machine, 0);
        QCoreApplication::processEvents();
        out.append({QString::fromLatin1(s.name), grabWidget(view, view.fittingSize())});
    }
    return out;
}
