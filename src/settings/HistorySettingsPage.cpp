#include "settings/HistorySettingsPage.h"

#include "core/SettingsManager.h"
#include "settings/HistoryFileAccess.h"
#include "settings/HistoryGridView.h"
#include "settings/HistoryThumbnailLoader.h"
#include "ui/EmptyStateView.h"
#include "ui/SystemStyle.h"
#include "ui/ThemeSegmented.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedLayout>
#include <QTimeZone>
#include <QUrl>
#include <QVBoxLayout>

namespace {
const QString kAll = QStringLiteral("all");
}

HistorySettingsPage::HistorySettingsPage(const SettingsContext &context, QWidget *parent)
    : QWidget(parent), m_context(context), m_loader(new HistoryThumbnailLoader(this))
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(20, 8, 20, 12);
    outer->setSpacing(8);

    auto *searchRow = new QHBoxLayout;
    searchRow->setSpacing(10);
    m_search = new QLineEdit(this);
    m_search->setPlaceholderText(QStringLiteral("搜索图中文字…"));
    m_search->setAccessibleName(QStringLiteral("搜索"));
    m_search->setClearButtonEnabled(true);
    QList<ThemeSegmented::Option> options{{kAll, QStringLiteral("全部")}};
    for (HistoryKind kind : {HistoryKind::template_, HistoryKind::watermark, HistoryKind::scrolling})
        options << ThemeSegmented::Option{rawValue(kind), badgeLabel(kind).value_or(QString())};
    m_filter = new ThemeSegmented(options, kAll, 12, true, this);
    m_filter->setAccessibleName(QStringLiteral("筛选"));
    searchRow->addWidget(m_search, 1);
    searchRow->addWidget(m_filter);
    outer->addLayout(searchRow);

    m_retention = new QLabel(this);
    m_retention->setFont(SystemStyle::font(SystemStyle::TextStyle::footnote));
    outer->addWidget(m_retention);

    m_stack = new QStackedLayout;
    m_grid = new HistoryGridView(*m_loader, this);
    m_stack->addWidget(m_grid);
    m_emptyHost = new QWidget(this);
    new QVBoxLayout(m_emptyHost);
    m_stack->addWidget(m_emptyHost);
    outer->addLayout(m_stack, 1);

    auto *summaryRow = new QHBoxLayout;
    m_summary = new QLabel(this);
    QPalette p = m_summary->palette();
    p.setColor(QPalette::WindowText, SystemStyle::foreground(SystemStyle::Foreground::secondary, effectiveAppearance(this)));
    m_summary->setPalette(p);
    auto *clear = new QPushButton(QStringLiteral("清空历史"), this);
    clear->setAccessibleName(QStringLiteral("清空历史"));
    summaryRow->addWidget(m_summary);
    summaryRow->addStretch(1);
    summaryRow->addWidget(clear);
    outer->addLayout(summaryRow);

    connect(m_search, &QLineEdit::textChanged, this, &HistorySettingsPage::refresh);
    connect(m_filter, &ThemeSegmented::selectionChanged, this, [this](const QVariant &value) {
        m_filter->setSelection(value);
        refresh();
    });
    connect(clear, &QPushButton::clicked, this, &HistorySettingsPage::askClear);
    connect(m_grid, &HistoryGridView::selectRequested, this, [this](const HistoryEntry &e) { m_grid->setSelectedID(e.id); });
    connect(m_grid, &HistoryGridView::openRequested, this, &HistorySettingsPage::open);
    connect(m_grid, &HistoryGridView::menuActionRequested, this, [this](int index, const HistoryEntry &e) {
        switch (index) {
        case 0: reEdit(e); break;
        case 1: open(e); break;
        case 2: reveal(e); break;
        case 3: copyImage(e); break;
        case 4: pin(e); break;
        case 6: askDelete(e); break;
        default: break;
        }
    });
    if (m_context.historyStore)
        connect(m_context.historyStore, &HistoryStore::changed, this, &HistorySettingsPage::refresh);
    if (m_context.settings)
        connect(m_context.settings, &SettingsManager::changed, this, &HistorySettingsPage::refresh);
    refresh();
}

HistorySettingsPage::~HistorySettingsPage() = default;

QList<HistoryDay> HistorySettingsPage::days() const
{
    if (!m_context.historyStore)
        return {};
    const auto kind = historyKindFromRaw(m_filter->selection().toString());
    return deriveDays(m_context.historyStore->entries(), m_search->text(), kind, QDateTime::currentDateTime(),
                      QTimeZone::systemTimeZone());
}

void HistorySettingsPage::refresh()
{
    std::optional<QString> hotkeyText;
    if (m_context.settings) {
        const Hotkey key = m_context.settings->hotkey(HotkeyAction::history);
        if (!key.isCleared())
            hotkeyText = key.displayString();
    }
    m_retention->setText(historyRetentionNote(hotkeyText));
    m_retention->setAccessibleName(m_retention->text());

    const QList<HistoryDay> list = days();
    m_grid->setDays(list);
    if (list.isEmpty()) {
        const bool narrowed = !m_search->text().isEmpty() || historyKindFromRaw(m_filter->selection().toString());
        delete m_empty;
        m_empty = new EmptyStateView(QStringLiteral("clock.arrow.circlepath"),
                                     narrowed ? QStringLiteral("没有匹配的记录") : QStringLiteral("还没有截图记录"),
                                     QStringLiteral("完成一次截图后会自动出现在这里"), m_emptyHost);
        m_emptyHost->layout()->addWidget(m_empty);
        m_stack->setCurrentWidget(m_emptyHost);
    } else {
        m_stack->setCurrentWidget(m_grid);
    }

    qint64 total = 0;
    const QList<HistoryEntry> all = m_context.historyStore ? m_context.historyStore->entries() : QList<HistoryEntry>();
    for (const HistoryEntry &e : all)
        total += e.fileSize;
    m_summary->setText(QStringLiteral("共 %1 张 · 占用 %2").arg(all.size()).arg(formatTotalSize(total)));
    m_summary->setAccessibleName(m_summary->text());
}

void HistorySettingsPage::toastMissing()
{
    if (m_context.showToast)
        m_context.showToast(missingFileToast, QStringLiteral("xmark.circle"));
}

std::optional<QImage> HistorySettingsPage::loadImage(const HistoryEntry &entry)
{
    if (HistoryFileAccess::usableFile(entry.filePath) != HistoryFileAccess::Kind::image)
        return std::nullopt;
    return HistoryStore::readImageFile(entry.filePath);
}

void HistorySettingsPage::withImage(const HistoryEntry &entry, const std::function<void(const QImage &)> &action)
{
    const auto image = loadImage(entry);
    if (!image) {
        toastMissing();
        return;
    }
    if (action)
        action(*image);
}

void HistorySettingsPage::reEdit(const HistoryEntry &entry)
{
    withImage(entry, m_context.openInEditor); // the window stays open behind the editor
}

void HistorySettingsPage::open(const HistoryEntry &entry)
{
    if (HistoryFileAccess::usableFile(entry.filePath) == HistoryFileAccess::Kind::none) {
        toastMissing();
        return;
    }
    // Handed to the desktop as a file URL: nothing of the path reaches a shell.
    if (m_context.openUrl && !m_context.openUrl(QUrl::fromLocalFile(entry.filePath)) && m_context.showToast)
        m_context.showToast(noHandlerToast, QStringLiteral("xmark.circle"));
}

void HistorySettingsPage::reveal(const HistoryEntry &entry)
{
    if (HistoryFileAccess::usableFile(entry.filePath) == HistoryFileAccess::Kind::none) {
        toastMissing();
        return;
    }
    if (!m_context.revealInFileManager)
        return;
    // The answer may come after the page has gone; the toast needs only the hook.
    m_context.revealInFileManager(entry.filePath, [toast = m_context.showToast](bool shown) {
        if (!shown && toast)
            toast(noHandlerToast, QStringLiteral("xmark.circle"));
    });
}

void HistorySettingsPage::copyImage(const HistoryEntry &entry)
{
    withImage(entry, m_context.copyImage);
}

void HistorySettingsPage::pin(const HistoryEntry &entry)
{
    withImage(entry, m_context.pinImage);
}

void HistorySettingsPage::askDelete(const HistoryEntry &entry)
{
    if (!m_context.confirm || !m_context.historyStore)
        return;
    const HistoryEntry pending = entry;
    if (m_context.confirm(this, QStringLiteral("删除这张截图并把文件移到回收站？"), QStringLiteral("移到回收站")))
        m_context.historyStore->remove(pending, true);
}

void HistorySettingsPage::askClear()
{
    if (!m_context.confirm || !m_context.historyStore)
        return;
    if (!m_context.confirm(this, QStringLiteral("清空全部历史记录？已保存的图片文件不会被删除。"), QStringLiteral("清空记录")))
        return;
    // Only the list goes; every image file stays where it is.
    m_context.historyStore->setEntries({});
    m_context.historyStore->store().save(m_context.historyStore->entries());
}
