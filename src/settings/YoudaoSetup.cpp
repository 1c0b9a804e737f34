#include "settings/YoudaoSetup.h"

#include "core/SecretStore.h"
#include "core/SettingsManager.h"
#include "ocr/PanelTranslation.h"
#include "ocr/YoudaoTranslateClient.h"
#include "settings/ConnectionTestRow.h"
#include "settings/SecretField.h"
#include "ui/SettingLabel.h"
#include "ui/SystemStyle.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

QCoro::Task<ConnectionTestOutcome> youdaoProbe(std::shared_ptr<YoudaoTranslateClient> client, QString key,
                                               QString secret)
{
    auto call = client->translate(QStringLiteral("Hello"), QStringLiteral("en"), QStringLiteral("zh-CHS"), key, secret);
    const Expected<YoudaoTranslateClient::DictionaryResult, AIFailure> result = co_await call;
    if (!result)
        co_return ConnectionTestOutcome{false, result.error().userMessage()};
    co_return ConnectionTestOutcome{true, connectionSuccessMessage(result->translation)};
}

} // namespace

YoudaoSetup::YoudaoSetup(SettingsManager &manager, std::shared_ptr<YoudaoTranslateClient> client, QWidget *parent)
    : QWidget(parent), m_manager(manager), m_client(std::move(client))
{
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(10);
    grid->setColumnStretch(0, 1);

    m_appKey = new QLineEdit(m_manager.settings().ai.youdaoAppKey, this);
    m_appKey->setPlaceholderText(QStringLiteral("App Key（可选）"));
    m_appKey->setAccessibleName(QStringLiteral("应用 ID"));
    m_appKey->setMinimumWidth(220);
    grid->addWidget(new SettingLabel(QStringLiteral("应用 ID"), QStringLiteral("可选 · 留空即用免注册接口"), this), 0, 0);
    grid->addWidget(m_appKey, 0, 1);
    connect(m_appKey, &QLineEdit::textEdited, this, [this](const QString &text) {
        const QString trimmed = text.trimmed();
        if (trimmed != m_manager.settings().ai.youdaoAppKey)
            m_manager.update([&](AppSettings &s) { s.ai.youdaoAppKey = trimmed; });
    });
    connect(m_appKey, &QLineEdit::editingFinished, this, [this] {
        if (m_appKey->text() != m_appKey->text().trimmed())
            m_appKey->setText(m_appKey->text().trimmed());
    });

    m_secret = new SecretField(QStringLiteral("App Secret（可选）"), QStringLiteral("应用密钥"), this);
    m_secret->setMinimumWidth(220);
    grid->addWidget(new SettingLabel(QStringLiteral("应用密钥"), QStringLiteral("可选 · 保存在系统密钥环"), this), 1, 0);
    grid->addWidget(m_secret, 1, 1);
    const QString account = QString::fromLatin1(youdaoSecretAccount);
    m_secret->load([account] { return appSecretStore().value(account); },
                   [account](const std::optional<QString> &value) { storeAppSecret(value, account); });

    m_test = new ConnectionTestRow(QStringLiteral("测试翻译"), this);
    m_test->setReady(m_secret->isLoaded());
    connect(m_secret, &SecretField::valueLoaded, m_test, [test = m_test] { test->setReady(true); });
    grid->addWidget(m_test, 2, 0, 1, 2);
    connect(m_test->button(), &QPushButton::clicked, this, &YoudaoSetup::runYoudaoTest);

    auto *hint = new QLabel(QStringLiteral("开箱即用：不填密钥时走有道官网演示接口（免注册，偶发限流）；追求稳定可在 ai.youdao.com "
                                           "创建「文本翻译」应用后填入官方密钥。"),
                            this);
    hint->setWordWrap(true);
    hint->setFont(SystemStyle::font(SystemStyle::TextStyle::caption));
    hint->setAccessibleName(hint->text());
    grid->addWidget(hint, 3, 0, 1, 2);
}

void YoudaoSetup::runYoudaoTest()
{
    if (m_test->isTesting() || !m_client || !m_secret->isLoaded())
        return;
    // What the fields hold now, trimmed: an edit not yet committed counts.
    const QString key = m_appKey->text().trimmed();
    const QString secret = m_secret->currentSecret();
    auto client = m_client;
    m_test->start([client, key, secret] { return youdaoProbe(client, key, secret); });
}
