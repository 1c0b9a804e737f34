#pragma once
// The history page's one scrolling view: day headings and, under each, a grid
// of four cards per row. Every card is painted by HistoryCardPainter; only the
// cards in view ask the loader for their thumbnails.
#include "settings/HistoryDays.h"

#include <QAbstractScrollArea>
#include <QTimeZone>
#include <QUuid>

class QMenu;
class HistoryThumbnailLoader;

class HistoryGridView : public QAbstractScrollArea
{
    Q_OBJECT
public:
    static constexpr int columns = 4;
    static constexpr int spacing = 10;
    static constexpr int previewHeight = 96;
    static constexpr int headingHeight = 30;

    HistoryGridView(HistoryThumbnailLoader &loader, QWidget *parent = nullptr);

    void setDays(const QList<HistoryDay> &days);
    void setSelectedID(const QUuid &id);
    QUuid selectedID() const { return m_selected; }
    void setTimeZone(const QTimeZone &zone) { m_zone = zone; }

    // Where a card is, in viewport coordinates; empty when absent.
    QRect cardRect(const QUuid &id) const;
    // Every card, in the order shown (accessibility, tests).
    QList<HistoryEntry> cards() const;
    // What a click and a double-click on the card do (assistive technologies).
    void clickCard(const QUuid &id);
    void doubleClickCard(const QUuid &id);
    QSet<QString> pathsInView() const;
    // The context menu's entries, in order ("" for the separator).
    static QStringList menuTitles();
    // Fills a card's context menu; the last entry, which deletes, is marked
    // as destructive (a red trash symbol).
    void fillMenu(QMenu &menu, const HistoryEntry &entry);

signals:
    void selectRequested(const HistoryEntry &entry);
    void openRequested(const HistoryEntry &entry);
    // One of the menu's entries, by its index in menuTitles().
    void menuActionRequested(int index, const HistoryEntry &entry);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    struct Item
    {
        QRect rect; // content coordinates
        int day = -1;
        int entry = -1; // -1 for a heading
    };
    void relayout();
    void updateWanted();
    int cardHeight() const;
    const Item *cardAt(const QPoint &viewportPos) const;

    HistoryThumbnailLoader &m_loader;
    QList<HistoryDay> m_days;
    QList<Item> m_items;
    QUuid m_selected;
    QTimeZone m_zone = QTimeZone::systemTimeZone();
    int m_contentHeight = 0;
};
