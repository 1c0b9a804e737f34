#include "settings/AdvancedSettingsPage.h"

#include "settings/HistorySettingsPage.h"
#include "settings/SettingsForm.h"
#include "ui/LinkRow.h"
#include "ui/SettingLabel.h"
#include "ui/SystemStyle.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

QString AdvancedSettingsPage::versionLine(const QString &version, const QString &build)
{
    return (version.isEmpty() ? QStringLiteral("-") : version) + QStringLiteral(" (")
        + (build.isEmpty() ? QStringLiteral("0") : build) + QStringLiteral(")");
}

AdvancedSettingsPage::AdvancedSettingsPage(const SettingsContext &context, QWidget *parent)
    : QWidget(parent), m_context(context)
{
    SettingsForm *form = installForm(this);

    auto *about = form->addSection();
    auto *header = new QWidget;
    auto *stack = new QVBoxLayout(header);
    stack->setContentsMargins(0, 10, 0, 10);
    stack->setSpacing(8);
    auto *iconLabel = new QLabel(header);
    iconLabel->setPixmap(QApplication::windowIcon().pixmap(64, 64));
    iconLabel->setFixedSize(64, 64);
    iconLabel->setAccessibleName(QStringLiteral("Quorvel"));
    auto *name = new QLabel(QStringLiteral("Quorvel"), header);
    QFont nameFont = SystemStyle::font(SystemStyle::TextStyle::body, QFont::DemiBold);
    nameFont.setPointSizeF(nameFont.pointSizeF() * 1.4);
    name->setFont(nameFont);
    m_version = new QLabel(versionLine(m_context.version, m_context.buildNumber), header);
    m_version->setFont(SystemStyle::font(SystemStyle::TextStyle::callout));
    QPalette versionPalette = m_version->palette();
    versionPalette.setColor(QPalette::WindowText,
                            SystemStyle::foreground(SystemStyle::Foreground::secondary, effectiveAppearance(this)));
    m_version->setPalette(versionPalette);
    m_version->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_version->setAccessibleName(m_version->text());
    for (QWidget *w : {static_cast<QWidget *>(iconLabel), static_cast<QWidget *>(name), static_cast<QWidget *>(m_version)})
        stack->addWidget(w, 0, Qt::AlignHCenter);
    about->addWideRow(header);

    // The check only reads a version document and says what it found; it never
    // downloads or installs anything. Without an address there is nothing to check.
    if (m_context.updatesConfigured) {
        auto *updates = form->addSection();
        auto *check = new QPushButton(QStringLiteral("检查更新"));
        check->setAccessibleName(QStringLiteral("检查更新"));
        updates->addRow(new SettingLabel(QStringLiteral("软件更新"), QStringLiteral("每天自动检查新版本；也可随时手动检查")),
                        check);
        connect(check, &QPushButton::clicked, this, [this] {
            if (m_context.checkForUpdates)
                m_context.checkForUpdates();
        });
        auto *automatic = makeSwitch(QStringLiteral("启动时检查更新"),
                                     m_context.automaticUpdateCheck && m_context.automaticUpdateCheck());
        updates->addRow(new SettingLabel(QStringLiteral("启动时检查更新"), QStringLiteral("有新版本时提醒；从不自动下载或安装")),
                        automatic);
        connect(automatic, &QCheckBox::toggled, this, [this](bool on) {
            if (m_context.setAutomaticUpdateCheck)
                m_context.setAutomaticUpdateCheck(on);
        });
    }

    auto *links = form->addSection();
    const auto open = [this](const QUrl &url) {
        if (m_context.openUrl)
            m_context.openUrl(url);
    };
    if (!m_context.websiteUrl.isEmpty()) {
        auto *site = new LinkRow(QStringLiteral("官网"), m_context.websiteUrl.host());
        site->setAccessibleName(QStringLiteral("官网"));
        links->addWideRow(site);
        connect(site, &LinkRow::clicked, this, [open, url = m_context.websiteUrl] { open(url); });
    }
    if (!m_context.supportEmail.isEmpty()) {
        auto *mail = new LinkRow(QStringLiteral("反馈与支持"), QStringLiteral("问题反馈"));
        mail->setAccessibleName(QStringLiteral("反馈与支持"));
        links->addWideRow(mail);
        QUrl mailto;
        mailto.setScheme(QStringLiteral("mailto"));
        mailto.setPath(m_context.supportEmail);
        connect(mail, &LinkRow::clicked, this, [open, mailto] { open(mailto); });
    }
    auto *data = new LinkRow(QStringLiteral("数据目录"), QStringLiteral("模板 / 水印 / 历史记录的存储位置"));
    data->setAccessibleName(QStringLiteral("数据目录"));
    links->addWideRow(data);
    connect(data, &LinkRow::clicked, this, [this] {
        if (!m_context.revealInFileManager)
            return;
        m_context.revealInFileManager(m_context.dataDirectory, [toast = m_context.showToast](bool shown) {
            if (!shown && toast)
                toast(HistorySettingsPage::noHandlerToast, QStringLiteral("xmark.circle"));
        });
    });
    auto *notice = new QLabel(QStringLiteral("Quorvel · 截图、标注与录屏工具"));
    notice->setAlignment(Qt::AlignHCenter);
    notice->setFont(SystemStyle::font(SystemStyle::TextStyle::footnote));
    links->setFooterWidget(notice);
}
