#pragma once
// The history page: a live view of the capture history, searchable by file
// name and recognised text, filtered by kind, grouped by day; with the
// actions on one entry and clearing the whole list.
#include "settings/HistoryDays.h"
#include "settings/SettingsContext.h"

#include <QWidget>

class EmptyStateView;
class HistoryGridView;
class HistoryThumbnailLoader;
class QLabel;
class QLineEdit;
class QStackedLayout;
class ThemeSegmented;

class HistorySettingsPage : public QWidget
{
    Q_OBJECT
public:
    static inline const QString missingFileToast = QStringLiteral("源文件已被移动或删除");
    static inline const QString noHandlerToast = QStringLiteral("没有可打开此文件的程序");

    explicit HistorySettingsPage(const SettingsContext &context, QWidget *parent = nullptr);
    ~HistorySettingsPage() override;

    // The operations of one entry (the card's gestures and menu call them).
    void reEdit(const HistoryEntry &entry);
    void open(const HistoryEntry &entry);
    void reveal(const HistoryEntry &entry);
    void copyImage(const HistoryEntry &entry);
    void pin(const HistoryEntry &entry);
    void askDelete(const HistoryEntry &entry);
    void askClear();

    QList<HistoryDay> days() const;
    QLineEdit *searchField() const { return m_search; }
    ThemeSegmented *filterPicker() const { return m_filter; }
    HistoryGridView *grid() const { return m_grid; }
    EmptyStateView *emptyState() const { return m_empty; }
    QLabel *summaryLabel() const { return m_summary; }
    QLabel *retentionLabel() const { return m_retention; }
    HistoryThumbnailLoader &thumbnails() const { return *m_loader; }

private:
    void refresh();
    std::optional<QImage> loadImage(const HistoryEntry &entry);
    // Runs the action on the entry's decoded image, else shows the missing-file toast.
    void withImage(const HistoryEntry &entry, const std::function<void(const QImage &)> &action);
    void toastMissing();

    SettingsContext m_context;
    HistoryThumbnailLoader *m_loader;
    QLineEdit *m_search;
    ThemeSegmented *m_filter;
    QLabel *m_retention;
    QStackedLayout *m_stack;
    HistoryGridView *m_grid;
    EmptyStateView *m_empty = nullptr;
    QWidget *m_emptyHost;
    QLabel *m_summary;
};
