#include "settings/HistoryGridView.h"

#include "core/SymbolIcon.h"
#include "settings/HistoryGridAccessible.h"
#include "settings/HistoryThumbnailLoader.h"
#include "ui/StatusTag.h"
#include "ui/SystemStyle.h"

#include <QContextMenuEvent>
#include <QFileInfo>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>

namespace {
constexpr int kMargin = 4;
constexpr int kInset = 6;

// Draws one card: preview (thumbnail cropped to fill, or the faint fill while
// loading and for unreadable files), kind badge, file name, info line.
void paintCard(QPainter &p, const QRect &rect, const HistoryEntry &entry, bool selected,
               const std::optional<QImage> &thumbnail, const QString &infoLine, const QWidget *widget)
{
    const Appearance appearance = effectiveAppearance(widget);
    const QColor accent = SystemStyle::accent();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath outline;
    outline.addRoundedRect(QRectF(rect).adjusted(0.75, 0.75, -0.75, -0.75), 8, 8);
    QColor fill = selected ? accent : SystemStyle::foreground(SystemStyle::Foreground::primary, appearance);
    fill.setAlphaF(selected ? 0.12 : 0.04);
    p.fillPath(outline, fill);
    if (selected)
        p.strokePath(outline, QPen(accent, 1.5));

    const QRect content = rect.adjusted(kInset, kInset, -kInset, -kInset);
    const QRect preview(content.left(), content.top(), content.width(), HistoryGridView::previewHeight);
    QPainterPath clip;
    clip.addRoundedRect(preview, 6, 6);
    p.fillPath(clip, SystemStyle::quaternaryFill(appearance));
    if (thumbnail && !thumbnail->isNull()) {
        p.save();
        p.setClipPath(clip);
        const QSize filled = thumbnail->size().scaled(preview.size(), Qt::KeepAspectRatioByExpanding);
        QRect target(QPoint(), filled);
        target.moveCenter(preview.center());
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(target, *thumbnail);
        p.restore();
    }
    if (const auto badge = badgeLabel(entry.kind)) {
        StatusTag tag(*badge, true);
        tag.resize(tag.sizeHint());
        p.save();
        p.translate(preview.topLeft() + QPoint(5, 5));
        tag.render(&p, QPoint(), QRegion(), QWidget::DrawChildren);
        p.restore();
    }
    int y = preview.bottom() + 1 + 5;
    const QFont nameFont = SystemStyle::font(SystemStyle::TextStyle::callout);
    const QFontMetrics nameMetrics(nameFont);
    p.setFont(nameFont);
    p.setPen(SystemStyle::foreground(SystemStyle::Foreground::primary, appearance));
    p.drawText(QRect(content.left(), y, content.width(), nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
               nameMetrics.elidedText(QFileInfo(entry.filePath).fileName(), Qt::ElideRight, content.width()));
    y += nameMetrics.height() + 5;
    const QFont infoFont = SystemStyle::font(SystemStyle::TextStyle::caption2);
    const QFontMetrics infoMetrics(infoFont);
    p.setFont(infoFont);
    p.setPen(SystemStyle::foreground(SystemStyle::Foreground::secondary, appearance));
    p.drawText(QRect(content.left(), y, content.width(), infoMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
               infoMetrics.elidedText(infoLine, Qt::ElideRight, content.width()));
    p.restore();
}
} // namespace

HistoryGridView::HistoryGridView(HistoryThumbnailLoader &loader, QWidget *parent)
    : QAbstractScrollArea(parent), m_loader(loader)
{
    setFrameShape(QFrame::NoFrame);
    setAccessibleName(QStringLiteral("历史记录"));
    setFocusPolicy(Qt::StrongFocus);
    verticalScrollBar()->setSingleStep(24);
    connect(&m_loader, &HistoryThumbnailLoader::thumbnailReady, viewport(), qOverload<>(&QWidget::update));
    installHistoryGridAccessibility();
}

QStringList HistoryGridView::menuTitles()
{
    return {QStringLiteral("重新编辑（裁剪 / 标注 / 旋转）"), QStringLiteral("打开"), QStringLiteral("在文件管理器中显示"),
            QStringLiteral("复制图片"), QStringLiteral("贴图"), QString(), QStringLiteral("删除（移到回收站）")};
}

void HistoryGridView::setDays(const QList<HistoryDay> &days)
{
    m_days = days;
    relayout();
}

void HistoryGridView::setSelectedID(const QUuid &id)
{
    m_selected = id;
    viewport()->update();
}

int HistoryGridView::cardHeight() const
{
    return kInset + previewHeight + 5 + QFontMetrics(SystemStyle::font(SystemStyle::TextStyle::callout)).height() + 5
        + QFontMetrics(SystemStyle::font(SystemStyle::TextStyle::caption2)).height() + kInset;
}

void HistoryGridView::relayout()
{
    m_items.clear();
    const int width = qMax(columns * 20, viewport()->width() - 2 * kMargin);
    const int cardWidth = (width - (columns - 1) * spacing) / columns;
    const int height = cardHeight();
    int y = 0;
    for (int d = 0; d < m_days.size(); ++d) {
        m_items << Item{QRect(kMargin, y, width, headingHeight), d, -1};
        y += headingHeight + 4;
        const int count = int(m_days[d].items.size());
        for (int i = 0; i < count; ++i) {
            const int row = i / columns, column = i % columns;
            m_items << Item{QRect(kMargin + column * (cardWidth + spacing), y + row * (height + spacing), cardWidth, height), d, i};
        }
        const int rows = (count + columns - 1) / columns;
        y += rows * height + qMax(0, rows - 1) * spacing + 4 + 8;
    }
    m_contentHeight = y;
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setRange(0, qMax(0, m_contentHeight - viewport()->height()));
    viewport()->update();
    updateWanted();
}

QSet<QString> HistoryGridView::pathsInView() const
{
    QSet<QString> paths;
    const QRect visible(0, verticalScrollBar()->value(), viewport()->width(), viewport()->height());
    for (const Item &item : m_items)
        if (item.entry >= 0 && item.rect.intersects(visible))
            paths.insert(m_days[item.day].items[item.entry].filePath);
    return paths;
}

void HistoryGridView::updateWanted()
{
    m_loader.setWanted(pathsInView());
}

void HistoryGridView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    relayout();
}

void HistoryGridView::scrollContentsBy(int, int)
{
    viewport()->update();
    updateWanted();
}

void HistoryGridView::paintEvent(QPaintEvent *event)
{
    QPainter p(viewport());
    const int offset = verticalScrollBar()->value();
    const QRect exposed = event->rect().translated(0, offset);
    const Appearance appearance = effectiveAppearance(this);
    for (const Item &item : m_items) {
        if (!item.rect.intersects(exposed))
            continue;
        const QRect rect = item.rect.translated(0, -offset);
        const HistoryDay &day = m_days[item.day];
        if (item.entry < 0) {
            p.setFont(SystemStyle::font(SystemStyle::TextStyle::subheadline, QFont::DemiBold));
            p.setPen(SystemStyle::foreground(SystemStyle::Foreground::secondary, appearance));
            p.drawText(rect, Qt::AlignLeft | Qt::AlignBottom, day.title);
            continue;
        }
        const HistoryEntry &entry = day.items[item.entry];
        paintCard(p, rect, entry, entry.id == m_selected, m_loader.thumbnail(entry.filePath),
                  historyInfoLine(entry, m_zone), this);
    }
}

const HistoryGridView::Item *HistoryGridView::cardAt(const QPoint &viewportPos) const
{
    const QPoint pos = viewportPos + QPoint(0, verticalScrollBar()->value());
    for (const Item &item : m_items) {
        if (item.entry < 0 || !item.rect.contains(pos))
            continue;
        // The rounded outline is the hit area: corners outside it miss.
        QPainterPath outline;
        outline.addRoundedRect(item.rect, 8, 8);
        if (outline.contains(pos))
            return &item;
    }
    return nullptr;
}

QRect HistoryGridView::cardRect(const QUuid &id) const
{
    for (const Item &item : m_items)
        if (item.entry >= 0 && m_days[item.day].items[item.entry].id == id)
            return item.rect.translated(0, -verticalScrollBar()->value());
    return {};
}

QList<HistoryEntry> HistoryGridView::cards() const
{
    QList<HistoryEntry> out;
    for (const HistoryDay &day : m_days)
        out += day.items;
    return out;
}

void HistoryGridView::clickCard(const QUuid &id)
{
    for (const HistoryEntry &entry : cards())
        if (entry.id == id)
            emit selectRequested(entry);
}

void HistoryGridView::doubleClickCard(const QUuid &id)
{
    for (const HistoryEntry &entry : cards()) {
        if (entry.id == id) {
            emit selectRequested(entry);
            emit openRequested(entry);
        }
    }
}

void HistoryGridView::mousePressEvent(QMouseEvent *event)
{
    if (const Item *item = cardAt(event->position().toPoint()); item && event->button() == Qt::LeftButton)
        emit selectRequested(m_days[item->day].items[item->entry]);
    QAbstractScrollArea::mousePressEvent(event);
}

void HistoryGridView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (const Item *item = cardAt(event->position().toPoint()); item && event->button() == Qt::LeftButton) {
        const HistoryEntry entry = m_days[item->day].items[item->entry];
        emit selectRequested(entry); // a double-click selects as well
        emit openRequested(entry);
    }
}

void HistoryGridView::contextMenuEvent(QContextMenuEvent *event)
{
    const Item *item = cardAt(event->pos());
    if (!item)
        return;
    QMenu menu(this);
    fillMenu(menu, m_days[item->day].items[item->entry]);
    menu.exec(event->globalPos());
}

void HistoryGridView::fillMenu(QMenu &menu, const HistoryEntry &entry)
{
    menu.setAccessibleName(QStringLiteral("历史记录操作"));
    const QStringList titles = menuTitles();
    for (int i = 0; i < titles.size(); ++i) {
        if (titles[i].isEmpty()) {
            menu.addSeparator();
            continue;
        }
        QAction *action = menu.addAction(titles[i]);
        if (i == titles.size() - 1)
            action->setIcon(SymbolIcon::icon(QStringLiteral("trash"), SystemStyle::red(effectiveAppearance(this))));
        connect(action, &QAction::triggered, this, [this, i, entry] { emit menuActionRequested(i, entry); });
    }
}
