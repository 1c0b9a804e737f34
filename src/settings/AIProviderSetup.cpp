#include "settings/AIProviderSetup.h"

#include "core/SecretStore.h"
#include "core/SettingsManager.h"
#include "ocr/AIChatClient.h"
#include "ocr/TranslationPrompt.h"
#include "settings/ConnectionTestRow.h"
#include "settings/SecretField.h"
#include "settings/SettingsForm.h"
#include "ui/Appearance.h"
#include "ui/SettingLabel.h"
#include "ui/SystemStyle.h"
#include "ui/ThemeSegmented.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

const QString kBaseURLWarning = QStringLiteral("Base URL 需为 https 地址（本机服务可用 http）");

QCoro::Task<ConnectionTestOutcome> chatProbe(std::shared_ptr<AIChatClient> client, AIChatClient::Request request)
{
    auto call = client->send(request);
    const Expected<QString, AIFailure> reply = co_await call;
    if (!reply)
        co_return ConnectionTestOutcome{false, reply.error().userMessage()};
    co_return ConnectionTestOutcome{true, connectionSuccessMessage(*reply)};
}

QLabel *captionLabel(const QString &text, SystemStyle::Foreground level, QWidget *context)
{
    auto *label = new QLabel(text);
    label->setWordWrap(true);
    label->setFont(SystemStyle::font(SystemStyle::TextStyle::caption));
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, SystemStyle::foreground(level, effectiveAppearance(context)));
    label->setPalette(p);
    label->setAccessibleName(text);
    return label;
}

} // namespace

QString AIProviderSetup::modelPlaceholder(AIProvider provider)
{
    switch (provider) {
    case AIProvider::openAI: return QStringLiteral("gpt-4o-mini");
    case AIProvider::claude: return QStringLiteral("claude-haiku-4-5-20251001");
    default: return QStringLiteral("模型名称");
    }
}

AIProviderSetup::AIProviderSetup(SettingsManager &manager, std::shared_ptr<AIChatClient> client, SettingsForm *form,
                                 int firstSection, QObject *parent)
    : QObject(parent), m_manager(manager), m_client(std::move(client)), m_form(form), m_firstSection(firstSection)
{
    build();
}

void AIProviderSetup::build()
{
    // A pending key edit of the provider shown so far is written first.
    if (m_key)
        m_key->commit();
    m_form->removeSectionsFrom(m_firstSection);
    m_key = nullptr;
    m_baseURL = nullptr;
    m_baseURLWarning = nullptr;
    m_model = nullptr;
    m_test = nullptr;
    m_prompt = nullptr;
    m_promptPlaceholder = nullptr;
    m_restore = nullptr;

    const AISettings ai = m_manager.settings().ai;
    const AIProvider provider = ai.translation.provider;
    auto *section = m_form->addSection(QStringLiteral("AI 翻译"));
    if (provider == AIProvider::none)
        section->setFooter(QStringLiteral("未配置也不影响使用：OCR 在本机完成，机翻使用上方所选服务。配置后 OCR 面板中的「AI "
                                          "翻译」按钮可用。"));

    QList<ThemeSegmented::Option> options;
    for (AIProvider p : {AIProvider::none, AIProvider::openAI, AIProvider::claude, AIProvider::custom})
        options << ThemeSegmented::Option{rawValue(p), title(p)};
    m_provider = new ThemeSegmented(options, rawValue(provider), 12, false);
    m_provider->setAccessibleName(QStringLiteral("提供商"));
    section->addRow(new QLabel(QStringLiteral("提供商")), m_provider);
    // The picker is rebuilt with its section: the rebuild waits until the
    // picker's own signal has returned.
    connect(
        m_provider, &ThemeSegmented::selectionChanged, this,
        [this](const QVariant &value) {
            for (AIProvider p : {AIProvider::none, AIProvider::openAI, AIProvider::claude, AIProvider::custom})
                if (rawValue(p) == value.toString())
                    selectProvider(p);
        },
        Qt::QueuedConnection);
    if (provider == AIProvider::none)
        return;

    m_key = new SecretField(QStringLiteral("sk-…"), QStringLiteral("API Key"));
    m_key->setMinimumWidth(240);
    section->addRow(new SettingLabel(QStringLiteral("API Key"), title(provider) + QStringLiteral(" 专用 · 保存在系统密钥环")),
                    m_key);
    // Off the GUI thread: the manager's secret calls touch only its store.
    SettingsManager *manager = &m_manager;
    m_key->load([manager, provider] { return std::optional<QString>(manager->apiKey(provider)); },
                [manager, provider](const std::optional<QString> &value) {
                    manager->setAPIKey(value.value_or(QString()), provider);
                });

    if (provider == AIProvider::custom) {
        auto *box = new QWidget;
        auto *column = new QVBoxLayout(box);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(4);
        m_baseURL = new QLineEdit(ai.baseURL, box);
        m_baseURL->setPlaceholderText(QStringLiteral("https://…"));
        m_baseURL->setAccessibleName(QStringLiteral("Base URL"));
        m_baseURL->setMinimumWidth(240);
        column->addWidget(m_baseURL);
        m_baseURLWarning = captionLabel(kBaseURLWarning, SystemStyle::Foreground::secondary, box);
        QPalette p = m_baseURLWarning->palette();
        p.setColor(QPalette::WindowText, SystemStyle::red(effectiveAppearance(box)));
        m_baseURLWarning->setPalette(p);
        column->addWidget(m_baseURLWarning);
        auto updateWarning = [this] {
            m_baseURLWarning->setVisible(AIChatClient::baseURLProblem(m_baseURL->text()).has_value());
        };
        updateWarning();
        section->addRow(new SettingLabel(QStringLiteral("Base URL"),
                                         QStringLiteral("填根地址即可，自动补 /v1/chat/completions；带 /v1 或完整 endpoint 也行")),
                        box);
        connect(m_baseURL, &QLineEdit::textEdited, this, [this](const QString &text) {
            const QString trimmed = text.trimmed();
            if (trimmed != m_manager.settings().ai.baseURL)
                m_manager.update([&](AppSettings &s) { s.ai.baseURL = trimmed; });
        });
        // The text is kept as typed; the warning says it will not be used
        // for a key, and the client refuses to send one there.
        connect(m_baseURL, &QLineEdit::editingFinished, this, updateWarning);
    }

    m_model = new QLineEdit(ai.translation.model);
    m_model->setPlaceholderText(modelPlaceholder(provider));
    m_model->setAccessibleName(QStringLiteral("模型"));
    m_model->setMinimumWidth(240);
    section->addRow(new SettingLabel(QStringLiteral("模型"), QStringLiteral("粘贴的名称会自动去除首尾空白")), m_model);
    connect(m_model, &QLineEdit::textEdited, this, [this](const QString &text) {
        const QString trimmed = text.trimmed();
        if (trimmed != m_manager.settings().ai.translation.model)
            m_manager.update([&](AppSettings &s) { s.ai.translation.model = trimmed; });
    });
    connect(m_model, &QLineEdit::editingFinished, this, [this] {
        if (m_model->text() != m_model->text().trimmed())
            m_model->setText(m_model->text().trimmed());
    });

    m_test = new ConnectionTestRow(QStringLiteral("测试连接"));
    // Until the stored key has arrived a test would go out without it.
    m_test->setReady(m_key->isLoaded());
    connect(m_key, &SecretField::valueLoaded, m_test, [test = m_test] { test->setReady(true); });
    section->addWideRow(m_test);
    connect(m_test->button(), &QPushButton::clicked, this, &AIProviderSetup::runAITest);

    auto *promptSection = m_form->addSection(QStringLiteral("提示词"));
    auto *promptBox = new QWidget;
    auto *stack = new QGridLayout(promptBox);
    stack->setContentsMargins(0, 0, 0, 0);
    m_prompt = new QPlainTextEdit(ai.translation.prompt, promptBox);
    m_prompt->setMinimumHeight(150);
    m_prompt->setAccessibleName(QStringLiteral("提示词"));
    m_prompt->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; }"));
    m_prompt->setFrameShape(QFrame::NoFrame);
    m_promptPlaceholder = new QLabel(defaultTranslationPrompt(), promptBox);
    m_promptPlaceholder->setWordWrap(true);
    m_promptPlaceholder->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    m_promptPlaceholder->setContentsMargins(5, 8, 5, 0);
    m_promptPlaceholder->setAttribute(Qt::WA_TransparentForMouseEvents);
    QPalette pp = m_promptPlaceholder->palette();
    pp.setColor(QPalette::WindowText, SystemStyle::foreground(SystemStyle::Foreground::tertiary, effectiveAppearance(promptBox)));
    m_promptPlaceholder->setPalette(pp);
    m_promptPlaceholder->setAccessibleName(QStringLiteral("默认提示词"));
    // The grey default shows behind the editor while the prompt is empty.
    stack->addWidget(m_promptPlaceholder, 0, 0);
    stack->addWidget(m_prompt, 0, 0);
    promptSection->addWideRow(promptBox);
    connect(m_prompt, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = m_prompt->toPlainText();
        if (text != m_manager.settings().ai.translation.prompt)
            m_manager.update([&](AppSettings &s) { s.ai.translation.prompt = text; });
        updatePromptChrome();
    });

    auto *footerRow = new QWidget;
    auto *footerLayout = new QHBoxLayout(footerRow);
    footerLayout->setContentsMargins(0, 0, 0, 0);
    footerLayout->addWidget(captionLabel(
        QStringLiteral("留空即使用灰字所示的默认提示词（先判断 OCR 内容类型再按场景翻译）；支持 {{目标语言}} 变量"),
        SystemStyle::Foreground::secondary, footerRow), 1);
    m_restore = new QPushButton(QStringLiteral("恢复默认"), footerRow);
    m_restore->setAccessibleName(QStringLiteral("恢复默认"));
    footerLayout->addWidget(m_restore);
    connect(m_restore, &QPushButton::clicked, this, [this] { m_prompt->setPlainText(QString()); });
    promptSection->addWideRow(footerRow);
    updatePromptChrome();
}

void AIProviderSetup::updatePromptChrome()
{
    const bool empty = m_manager.settings().ai.translation.prompt.isEmpty();
    m_promptPlaceholder->setVisible(empty);
    m_restore->setVisible(!empty);
}

void AIProviderSetup::selectProvider(AIProvider provider)
{
    m_manager.update([&](AppSettings &s) { s.ai.translation.provider = provider; });
    if (m_manager.settings().ai.translation.model.isEmpty()) {
        if (provider == AIProvider::openAI || provider == AIProvider::claude)
            m_manager.update([&](AppSettings &s) { s.ai.translation.model = modelPlaceholder(provider); });
    }
    // Rebuilt for the new provider: its own key is read, no outcome shown.
    build();
}

void AIProviderSetup::runAITest()
{
    if (!m_test || m_test->isTesting() || !m_client || !m_key->isLoaded())
        return;
    const AISettings ai = m_manager.settings().ai;
    AIChatClient::Request request;
    request.config = ai.translation;
    // The fields as they read now, trimmed (an edit not yet written counts).
    request.config.model = m_model->text().trimmed();
    request.systemPrompt = QStringLiteral("你是连通性测试，收到任何内容都只回复 OK。");
    request.userInput = QStringLiteral("ping");
    request.apiKey = m_key->currentSecret();
    request.customBaseURL = m_baseURL ? m_baseURL->text().trimmed() : ai.baseURL;
    auto client = m_client;
    m_test->start([client, request] { return chatProbe(client, request); });
}
