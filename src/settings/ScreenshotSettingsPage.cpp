#include "settings/ScreenshotSettingsPage.h"

#include "core/SettingsManager.h"
#include "platform/XdgPaths.h"
#include "settings/SettingsForm.h"
#include "ui/SettingLabel.h"
#include "ui/SystemStyle.h"
#include "ui/ThemeSegmented.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// A label that elides in the middle to whatever width it gets.
class MiddleElidedLabel : public QLabel
{
public:
    using QLabel::QLabel;
    void setFullText(const QString &text)
    {
        m_full = text;
        setToolTip(text);
        setAccessibleName(text);
        elide();
    }
    QString fullText() const { return m_full; }
    QSize minimumSizeHint() const override { return QSize(40, QLabel::minimumSizeHint().height()); }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        elide();
    }

private:
    void elide() { setText(fontMetrics().elidedText(m_full, Qt::ElideMiddle, qMax(40, width()))); }
    QString m_full;
};
} // namespace

ScreenshotSettingsPage::ScreenshotSettingsPage(const SettingsContext &context, QWidget *parent)
    : QWidget(parent), m_context(context)
{
    SettingsForm *form = installForm(this);
    const ScreenshotSettings shot = m_context.settings ? m_context.settings->settings().screenshot : ScreenshotSettings{};

    auto *output = form->addSection(QStringLiteral("输出"));
    QList<ThemeSegmented::Option> formats;
    for (ImageFormat format : {ImageFormat::png, ImageFormat::jpeg, ImageFormat::tiff})
        formats << ThemeSegmented::Option{rawValue(format), rawValue(format).toUpper()};
    m_format = new ThemeSegmented(formats, rawValue(shot.defaultFormat), 12, false);
    m_format->setAccessibleName(QStringLiteral("默认格式"));
    output->addRow(new SettingLabel(QStringLiteral("默认格式"), QStringLiteral("新截图保存时使用的图片格式")), m_format);

    auto *folderRow = new QWidget;
    auto *folderLayout = new QHBoxLayout(folderRow);
    folderLayout->setContentsMargins(0, 0, 0, 0);
    folderLayout->setSpacing(8);
    auto *folder = new MiddleElidedLabel(folderRow);
    QPalette p = folder->palette();
    p.setColor(QPalette::WindowText, SystemStyle::foreground(SystemStyle::Foreground::secondary, effectiveAppearance(this)));
    folder->setPalette(p);
    folder->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_folder = folder;
    auto *choose = new QPushButton(QStringLiteral("选择…"), folderRow);
    choose->setAccessibleName(QStringLiteral("选择…"));
    folderLayout->addWidget(new QLabel(QStringLiteral("保存位置"), folderRow));
    folderLayout->addWidget(folder, 1);
    folderLayout->addWidget(choose);
    output->addWideRow(folderRow);
    connect(choose, &QPushButton::clicked, this, &ScreenshotSettingsPage::chooseSaveFolder);

    auto *delay = form->addSection();
    QList<ThemeSegmented::Option> seconds;
    for (int s : {3, 5, 10})
        seconds << ThemeSegmented::Option{s, QStringLiteral("%1 秒").arg(s)};
    m_delay = new ThemeSegmented(seconds, shot.delayedCaptureSeconds, 12, false);
    m_delay->setAccessibleName(QStringLiteral("延时截图"));
    delay->addRow(new SettingLabel(QStringLiteral("延时截图"), QStringLiteral("倒计时结束自动截取整屏并打开工具栏")), m_delay);

    connect(m_format, &ThemeSegmented::selectionChanged, this, [this](const QVariant &value) {
        const auto format = imageFormatFromRaw(value.toString());
        if (format && m_context.settings)
            m_context.settings->update([f = *format](AppSettings &s) { s.screenshot.defaultFormat = f; });
    });
    connect(m_delay, &ThemeSegmented::selectionChanged, this, [this](const QVariant &value) {
        if (m_context.settings)
            m_context.settings->update([n = value.toInt()](AppSettings &s) { s.screenshot.delayedCaptureSeconds = n; });
    });
    if (m_context.settings)
        connect(m_context.settings, &SettingsManager::changed, this, &ScreenshotSettingsPage::sync);
    sync();
}

void ScreenshotSettingsPage::sync()
{
    const ScreenshotSettings shot = m_context.settings ? m_context.settings->settings().screenshot : ScreenshotSettings{};
    // The folder as stored: a leading "~" stays a "~".
    static_cast<MiddleElidedLabel *>(m_folder)->setFullText(shot.saveDirectory);
    m_format->setSelection(rawValue(shot.defaultFormat));
    m_delay->setSelection(shot.delayedCaptureSeconds); // 7 from an edited file highlights nothing
}

void ScreenshotSettingsPage::chooseSaveFolder()
{
    if (!m_context.chooseFolder || !m_context.settings)
        return;
    const QString start = XdgPaths::expandTilde(m_context.settings->settings().screenshot.saveDirectory);
    const std::optional<QString> chosen = m_context.chooseFolder(this, start);
    if (!chosen || chosen->isEmpty())
        return; // cancelled: nothing is written
    m_context.settings->update([path = *chosen](AppSettings &s) { s.screenshot.saveDirectory = path; });
}
