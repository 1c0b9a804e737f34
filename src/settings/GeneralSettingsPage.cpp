#include "settings/GeneralSettingsPage.h"

#include "core/SettingsManager.h"
#include "core/SymbolIcon.h"
#include "settings/SettingsForm.h"
#include "ui/SettingLabel.h"
#include "ui/SystemStyle.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

GeneralSettingsPage::GeneralSettingsPage(const SettingsContext &context, QWidget *parent)
    : QWidget(parent), m_context(context)
{
    SettingsForm *form = installForm(this);
    const GeneralSettings general = m_context.settings ? m_context.settings->settings().general : GeneralSettings{};

    auto *start = form->addSection(QStringLiteral("启动"));
    m_launchAtLogin = makeSwitch(QStringLiteral("开机自动启动"), general.launchAtStartup);
    start->addRow(new SettingLabel(QStringLiteral("开机自动启动"), QStringLiteral("登录时自动在后台启动")), m_launchAtLogin);
    m_keepRunning = makeSwitch(QStringLiteral("保持后台运行"), general.keepRunningInBackground);
    start->addRow(new SettingLabel(QStringLiteral("保持后台运行"), QStringLiteral("关闭窗口后常驻系统托盘")), m_keepRunning);

    auto *after = form->addSection(QStringLiteral("截图完成后"));
    m_playSound = makeSwitch(QStringLiteral("截图提示音"), general.playSound);
    after->addRow(new SettingLabel(QStringLiteral("截图提示音"), QStringLiteral("截图完成后播放声音")), m_playSound);
    m_autoCopy = makeSwitch(QStringLiteral("自动复制到剪贴板"), general.autoCopyToClipboard);
    after->addRow(new SettingLabel(QStringLiteral("自动复制到剪贴板"), QStringLiteral("截图完成后立即可粘贴")), m_autoCopy);

    connect(m_launchAtLogin, &QCheckBox::toggled, this, [this](bool on) {
        // Written through the app, which also adds or removes the autostart entry.
        if (m_context.setLaunchAtLogin)
            m_context.setLaunchAtLogin(on);
    });
    const auto bind = [this](QCheckBox *box, bool GeneralSettings::*field) {
        connect(box, &QCheckBox::toggled, this, [this, field](bool on) {
            if (m_context.settings)
                m_context.settings->update([field, on](AppSettings &s) { s.general.*field = on; });
        });
    };
    bind(m_keepRunning, &GeneralSettings::keepRunningInBackground);
    bind(m_playSound, &GeneralSettings::playSound);
    bind(m_autoCopy, &GeneralSettings::autoCopyToClipboard);
    if (m_context.settings)
        connect(m_context.settings, &SettingsManager::changed, this, &GeneralSettingsPage::syncSwitches);

    auto *permission = form->addSection(QStringLiteral("屏幕访问"));
    auto *status = new QWidget;
    auto *statusLayout = new QHBoxLayout(status);
    statusLayout->setContentsMargins(0, 0, 0, 0);
    m_granted = new QWidget(status);
    auto *grantedLayout = new QHBoxLayout(m_granted);
    grantedLayout->setContentsMargins(0, 0, 0, 0);
    grantedLayout->setSpacing(4);
    m_grantedMark = new QLabel(m_granted);
    m_grantedLabel = new QLabel(m_granted);
    m_grantedLabel->setAccessibleName(QStringLiteral("可用"));
    grantedLayout->addWidget(m_grantedMark);
    grantedLayout->addWidget(m_grantedLabel);
    m_reasonButton = new QPushButton(QStringLiteral("查看原因"), status);
    m_reasonButton->setAccessibleName(QStringLiteral("查看原因"));
    statusLayout->addWidget(m_granted);
    statusLayout->addWidget(m_reasonButton);
    m_accessLabel = new SettingLabel(QStringLiteral("读取屏幕"), QString());
    permission->addRow(m_accessLabel, status);

    auto *footer = new QWidget;
    auto *footerLayout = new QHBoxLayout(footer);
    footerLayout->setContentsMargins(0, 0, 0, 0);
    auto *footerText = new QLabel(QStringLiteral("无法截图或录屏？打开截图引导查看原因。"), footer);
    footerText->setWordWrap(true);
    footerText->setFont(SystemStyle::font(SystemStyle::TextStyle::footnote));
    auto *guide = new QPushButton(QStringLiteral("打开截图引导…"), footer);
    guide->setAccessibleName(QStringLiteral("打开截图引导…"));
    footerLayout->addWidget(footerText, 1, Qt::AlignTop);
    footerLayout->addWidget(guide, 0, Qt::AlignTop);
    permission->setFooterWidget(footer);

    const auto openGuide = [this] {
        if (m_context.showPermissionOnboarding)
            m_context.showPermissionOnboarding();
    };
    connect(m_reasonButton, &QPushButton::clicked, this, openGuide);
    connect(guide, &QPushButton::clicked, this, openGuide);
    // The user may have fixed the session elsewhere: look again when we come back.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive && isVisible())
            refreshScreenAccess();
    });
    refreshScreenAccess();
}

void GeneralSettingsPage::showEvent(QShowEvent *event)
{
    refreshScreenAccess();
    QWidget::showEvent(event);
}

void GeneralSettingsPage::refreshScreenAccess()
{
    m_hasScreenAccess = m_context.screenAccessPreflight ? m_context.screenAccessPreflight() : false;
    updateAccessRow();
}

void GeneralSettingsPage::updateAccessRow()
{
    m_accessLabel->setSubtitle(m_hasScreenAccess ? QStringLiteral("可以读取屏幕，截图与录屏可用")
                                                 : QStringLiteral("无法读取屏幕（需要 X11 会话）"));
    const QColor green = SystemStyle::green(effectiveAppearance(this));
    m_grantedLabel->setText(QStringLiteral("可用"));
    QPalette p = m_grantedLabel->palette();
    p.setColor(QPalette::WindowText, green);
    m_grantedLabel->setPalette(p);
    m_grantedMark->setPixmap(SymbolIcon::pixmap(QStringLiteral("checkmark.circle.fill"), 14, green, devicePixelRatioF()));
    m_granted->setVisible(m_hasScreenAccess);
    m_reasonButton->setVisible(!m_hasScreenAccess);
}

void GeneralSettingsPage::syncSwitches()
{
    const GeneralSettings &g = m_context.settings->settings().general;
    for (auto [box, value] : {std::pair{m_launchAtLogin, g.launchAtStartup}, std::pair{m_keepRunning, g.keepRunningInBackground},
                              std::pair{m_playSound, g.playSound}, std::pair{m_autoCopy, g.autoCopyToClipboard}}) {
        if (box->isChecked() != value) {
            const QSignalBlocker block(box);
            box->setChecked(value);
        }
    }
}
