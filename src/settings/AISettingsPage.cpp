#include "settings/AISettingsPage.h"

#include "core/SettingsManager.h"
#include "settings/AIProviderSetup.h"
#include "settings/SettingsForm.h"
#include "settings/YoudaoSetup.h"
#include "ui/Appearance.h"
#include "ui/SettingLabel.h"
#include "ui/SystemStyle.h"
#include "ui/ThemeSegmented.h"

#include <QComboBox>
#include <QLabel>
#include <QVBoxLayout>

namespace {

const QList<QPair<QString, QString>> kTargetLanguages = {
    {QStringLiteral("zh-Hans"), QStringLiteral("中文")},
    {QStringLiteral("en"), QStringLiteral("English")},
    {QStringLiteral("ja"), QStringLiteral("日本語")},
    {QStringLiteral("ko"), QStringLiteral("한국어")},
};

// A stored "ai" engine has no segment: it shows as the system one.
TranslationEngine shownEngine(TranslationEngine stored)
{
    return stored == TranslationEngine::youdao ? TranslationEngine::youdao : TranslationEngine::system;
}

} // namespace

AISettingsPage::AISettingsPage(SettingsManager &manager, PanelTranslationServices clients, QWidget *parent)
    : QWidget(parent), m_manager(manager), m_clients(std::move(clients))
{
    SettingsForm *form = installForm(this);
    const AISettings ai = m_manager.settings().ai;

    auto *machine = form->addSection(QStringLiteral("机器翻译"));
    machine->setFooter(QStringLiteral("OCR 在本机完成；机翻与 AI 翻译会把文字发送到所选服务。"));

    m_language = new QComboBox;
    m_language->setAccessibleName(QStringLiteral("目标语言"));
    for (const auto &[id, label] : kTargetLanguages)
        m_language->addItem(label, id);
    // An identifier outside the list selects nothing and stays stored.
    m_language->setCurrentIndex(m_language->findData(ai.targetLanguage));
    machine->addRow(new SettingLabel(QStringLiteral("目标语言"), QStringLiteral("机翻与 AI 翻译共用；原文已是目标语言时自动换向")),
                    m_language);
    connect(m_language, &QComboBox::activated, this, [this](int index) {
        const QString id = m_language->itemData(index).toString();
        m_manager.update([&](AppSettings &s) { s.ai.targetLanguage = id; });
    });

    m_engine = new ThemeSegmented({{rawValue(TranslationEngine::system), QStringLiteral("系统翻译")},
                                   {rawValue(TranslationEngine::youdao), QStringLiteral("有道翻译")}},
                                  rawValue(shownEngine(ai.translationEngine)), 12, false);
    m_engine->setAccessibleName(QStringLiteral("机翻引擎"));
    machine->addRow(new SettingLabel(QStringLiteral("机翻引擎"), QStringLiteral("OCR 面板「机翻」按钮使用的服务")), m_engine);
    connect(m_engine, &ThemeSegmented::selectionChanged, this, [this](const QVariant &value) {
        const TranslationEngine engine =
            value.toString() == rawValue(TranslationEngine::youdao) ? TranslationEngine::youdao : TranslationEngine::system;
        m_manager.update([&](AppSettings &s) { s.ai.translationEngine = engine; });
        showEngineRows();
    });

    // Rows that follow the engine: the caption of the unavailable system
    // engine, or the Youdao rows.
    auto *engineRows = new QWidget;
    auto *engineColumn = new QVBoxLayout(engineRows);
    engineColumn->setContentsMargins(0, 0, 0, 0);
    m_systemCaption = new QLabel(QStringLiteral("系统翻译在此平台不可用，请选择有道翻译"), engineRows);
    m_systemCaption->setWordWrap(true);
    m_systemCaption->setFont(SystemStyle::font(SystemStyle::TextStyle::caption));
    m_systemCaption->setAccessibleName(m_systemCaption->text());
    QPalette p = m_systemCaption->palette();
    p.setColor(QPalette::WindowText, SystemStyle::foreground(SystemStyle::Foreground::secondary, effectiveAppearance(this)));
    m_systemCaption->setPalette(p);
    engineColumn->addWidget(m_systemCaption);
    m_youdaoSlot = new QVBoxLayout;
    engineColumn->addLayout(m_youdaoSlot);
    machine->addWideRow(engineRows);

    QList<ThemeSegmented::Option> modes;
    for (AutoTranslateMode mode : {AutoTranslateMode::off, AutoTranslateMode::machine, AutoTranslateMode::ai})
        modes << ThemeSegmented::Option{rawValue(mode), title(mode)};
    m_auto = new ThemeSegmented(modes, rawValue(ai.autoTranslate), 12, false);
    m_auto->setAccessibleName(QStringLiteral("OCR 后自动翻译"));
    machine->addRow(new SettingLabel(QStringLiteral("OCR 后自动翻译"), QStringLiteral("识别完成自动翻译；OCR 面板头部也可随时切换")),
                    m_auto);
    connect(m_auto, &ThemeSegmented::selectionChanged, this, [this](const QVariant &value) {
        for (AutoTranslateMode mode : {AutoTranslateMode::off, AutoTranslateMode::machine, AutoTranslateMode::ai})
            if (rawValue(mode) == value.toString())
                m_manager.update([&](AppSettings &s) { s.ai.autoTranslate = mode; });
    });

    // The result panel switches the mode too; the page shows what is stored.
    connect(&m_manager, &SettingsManager::changed, m_auto, [this] {
        const QVariant stored = rawValue(m_manager.settings().ai.autoTranslate);
        if (m_auto->selection() != stored)
            m_auto->setSelection(stored);
    });

    showEngineRows();
    m_provider = new AIProviderSetup(m_manager, m_clients.chat, form, form->sectionCount(), this);
}

void AISettingsPage::showEngineRows()
{
    const bool youdao = m_manager.settings().ai.translationEngine == TranslationEngine::youdao;
    const bool system = shownEngine(m_manager.settings().ai.translationEngine) == TranslationEngine::system;
    m_systemCaption->setVisible(system);
    if (youdao && !m_youdao) {
        // Built anew on every switch back: no test running, no outcome.
        m_youdao = new YoudaoSetup(m_manager, m_clients.youdao);
        m_youdaoSlot->addWidget(m_youdao);
    } else if (!youdao && m_youdao) {
        delete m_youdao;
        m_youdao = nullptr;
    }
}
