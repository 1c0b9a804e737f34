#include "settings/SettingsRootView.h"

#include "core/SymbolIcon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {
// A page whose content arrives with the settings pages themselves.
QWidget *makePage(SettingsSection section)
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    auto *heading = new QLabel(title(section), page);
    QFont font = heading->font();
    font.setPointSizeF(font.pointSizeF() * 1.5);
    font.setBold(true);
    heading->setFont(font);
    layout->addWidget(heading);
    layout->addWidget(new QLabel(QStringLiteral("此页面的设置项将在后续版本中提供。"), page));
    layout->addStretch();
    return page;
}
} // namespace

SettingsRootView::SettingsRootView(SettingsSection initial, QWidget *parent)
    : QWidget(parent, Qt::Window), m_sidebar(new QListWidget(this)), m_pages(new QStackedWidget(this))
{
    setWindowTitle(QStringLiteral("Quorvel 设置"));
    resize(900, 640);
    auto *layout = new QHBoxLayout(this);
    m_sidebar->setFixedWidth(200);
    for (SettingsSection section : allSettingsSections()) {
        auto *item = new QListWidgetItem(SymbolIcon::icon(icon(section), palette().color(QPalette::Text)),
                                         title(section), m_sidebar);
        item->setData(Qt::UserRole, rawValue(section));
        m_pages->addWidget(makePage(section));
    }
    layout->addWidget(m_sidebar);
    layout->addWidget(m_pages, 1);
    connect(m_sidebar, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row < 0)
            return;
        m_pages->setCurrentIndex(row);
        emit sectionChanged(allSettingsSections().at(row));
    });
    select(initial);
}

SettingsSection SettingsRootView::selectedSection() const
{
    const int row = m_sidebar->currentRow();
    return row >= 0 ? allSettingsSections().at(row) : SettingsSection::general;
}

void SettingsRootView::select(SettingsSection section)
{
    m_sidebar->setCurrentRow(int(allSettingsSections().indexOf(section)));
}
