#include "settings/SettingsRootView.h"

#include "core/SymbolIcon.h"
#include "settings/SettingsPageFactory.h"
#include "ui/SystemStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QSplitter>
#include <QVBoxLayout>

namespace {
constexpr int kSectionRole = Qt::UserRole;
constexpr int kSidebarMinWidth = 170;
constexpr int kSidebarIdealWidth = 190;
constexpr int kSidebarMaxWidth = 240;
} // namespace

SettingsRootView::SettingsRootView(SettingsContext context, SettingsSection initial, QWidget *parent)
    : QWidget(parent, Qt::Window), m_context(std::move(context)), m_sidebar(new QListWidget(this)),
      m_title(new QLabel(this))
{
    SettingsPageFactory::registerBuiltInPages();
    // Before anything is built: the pages take their colours when they are made.
    applyAppearanceSwitch(this);
    setWindowTitle(QStringLiteral("设置"));
    setMinimumSize(780, 520);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_sidebar->setAccessibleName(QStringLiteral("设置分区"));
    // The user may widen or narrow it between 170 and 240; it starts at 190.
    m_sidebar->setMinimumWidth(kSidebarMinWidth);
    m_sidebar->setMaximumWidth(kSidebarMaxWidth);
    m_sidebar->setFrameShape(QFrame::NoFrame);
    const QColor iconColor = palette().color(QPalette::Text);
    bool first = true;
    for (const auto &group : sidebarGroups()) {
        if (!first) {
            // A thin gap between groups, neither selectable nor focusable.
            auto *gap = new QListWidgetItem(m_sidebar);
            gap->setFlags(Qt::NoItemFlags);
            gap->setSizeHint(QSize(0, 10));
        }
        first = false;
        for (SettingsSection section : group) {
            auto *item = new QListWidgetItem(SymbolIcon::icon(icon(section), iconColor), title(section), m_sidebar);
            item->setData(kSectionRole, rawValue(section));
        }
    }
    auto *split = new QSplitter(Qt::Horizontal, this);
    split->setChildrenCollapsible(false);
    split->setHandleWidth(1);
    split->addWidget(m_sidebar);
    layout->addWidget(split);

    auto *detail = new QWidget(split);
    m_detail = new QVBoxLayout(detail);
    m_detail->setContentsMargins(0, 12, 0, 0);
    m_detail->setSpacing(4);
    m_title->setFont(SystemStyle::font(SystemStyle::TextStyle::body, QFont::Bold));
    m_title->setContentsMargins(20, 0, 20, 0);
    m_detail->addWidget(m_title);
    split->addWidget(detail);
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    split->setSizes({kSidebarIdealWidth, std::max(1, width() - kSidebarIdealWidth)});

    connect(m_sidebar, &QListWidget::currentItemChanged, this, [this](QListWidgetItem *item) {
        // No selection shows the general page.
        const auto section = item ? settingsSectionFromRaw(item->data(kSectionRole).toString()) : std::nullopt;
        showPage(section.value_or(SettingsSection::general));
    });
    select(initial);
}

SettingsSection SettingsRootView::selectedSection() const
{
    return m_shown.value_or(SettingsSection::general);
}

void SettingsRootView::select(SettingsSection section)
{
    for (int row = 0; row < m_sidebar->count(); ++row) {
        QListWidgetItem *item = m_sidebar->item(row);
        if (item->data(kSectionRole).toString() == rawValue(section)) {
            m_sidebar->setCurrentItem(item);
            if (m_shown != section) // already current but not shown yet
                showPage(section);
            return;
        }
    }
}

void SettingsRootView::showPage(SettingsSection section)
{
    if (m_page && m_shown == section)
        return;
    // The old page goes first, so it disarms what it armed before the new one starts.
    delete m_page.data();
    m_shown = section;
    m_title->setText(title(section));
    setWindowTitle(title(section));
    QWidget *page = nullptr;
    {
        // Built parentless: the page takes this window's appearance meanwhile.
        const AppearanceBuildScope scope(effectiveAppearance(this));
        page = SettingsPageFactory::makePage(section, m_context);
    }
    page->setParent(this);
    m_detail->addWidget(page, 1);
    if (isVisible())
        page->show(); // at once, not at the layout's next turn
    m_page = page;
    emit sectionChanged(section);
}
