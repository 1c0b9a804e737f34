#include "settings/WatermarkLibraryRow.h"

#include "core/HorizontalSpace.h"
#include "core/SymbolIcon.h"
#include "settings/DecorPageParts.h"
#include "ui/PlainText.h"
#include "ui/StatusTag.h"
#include "ui/SystemStyle.h"
#include "ui/ThemeButton.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QToolButton>

QString displayName(const WatermarkModel &watermark)
{
    const QString trimmed = trimHorizontal(watermark.name);
    return trimmed.isEmpty() ? QStringLiteral("未命名水印") : trimmed;
}

WatermarkLibraryRow::WatermarkLibraryRow(const WatermarkModel &watermark, bool isSelected, bool isDefault,
                                         QWidget *parent)
    : QWidget(parent), m_watermark(watermark), m_selected(isSelected), m_default(isDefault)
{
    setAttribute(Qt::WA_Hover);
    setMinimumHeight(24);
    setCursor(Qt::PointingHandCursor);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 2, 0, 2);
    layout->setSpacing(10);
    m_icon = new QLabel(this);
    m_icon->setFixedWidth(20);
    m_icon->setAlignment(Qt::AlignCenter);
    m_name = new QLabel(this);
    m_check = new QLabel(this);
    m_tag = new StatusTag(QStringLiteral("默认"), true, this);
    m_setDefault = new ThemeButton(QStringLiteral("设为默认"), QString(), ThemeButton::Kind::secondary, 11, this);
    m_setDefault->setAccessibleName(QStringLiteral("设为默认"));
    m_delete = new QToolButton(this);
    m_delete->setAutoRaise(true);
    m_delete->setToolTip(QStringLiteral("删除水印"));
    m_delete->setAccessibleName(QStringLiteral("删除水印"));
    m_delete->setCursor(Qt::ArrowCursor);
    keepRoomWhenHidden(m_setDefault);
    keepRoomWhenHidden(m_delete);
    keepRoomWhenHidden(m_check);

    layout->addWidget(m_icon);
    layout->addWidget(m_name);
    layout->addWidget(m_check);
    layout->addSpacing(8);
    layout->addStretch(1);
    layout->addWidget(m_tag);
    layout->addWidget(m_setDefault);
    layout->addWidget(m_delete);

    connect(m_setDefault, &ThemeButton::clicked, this, [this] {
        if (onSetDefault)
            onSetDefault();
    });
    connect(m_delete, &QToolButton::clicked, this, [this] {
        if (onDelete)
            onDelete();
    });
    refresh();
}

void WatermarkLibraryRow::setState(const WatermarkModel &watermark, bool isSelected, bool isDefault)
{
    if (watermark == m_watermark && isSelected == m_selected && isDefault == m_default)
        return;
    m_watermark = watermark;
    m_selected = isSelected;
    m_default = isDefault;
    refresh();
}

void WatermarkLibraryRow::setHovered(bool hovered)
{
    if (hovered == m_hovered)
        return;
    m_hovered = hovered;
    refresh();
}

void WatermarkLibraryRow::refresh()
{
    const Appearance appearance = effectiveAppearance(this);
    const QColor accent = SystemStyle::accent();
    const QColor secondary = SystemStyle::foreground(SystemStyle::Foreground::secondary, appearance);
    const QColor primary = SystemStyle::foreground(SystemStyle::Foreground::primary, appearance);
    // Pixmaps, fonts and texts only when they change: each change lays the library out again.
    const QString look = m_watermark.icon + QLatin1Char('|') + QString::number(m_selected) + QLatin1Char('|')
                         + QString::number(int(appearance));
    if (look != m_look) {
        m_look = look;
        m_icon->setPixmap(SymbolIcon::pixmap(m_watermark.icon, 16, m_selected ? accent : secondary, devicePixelRatioF()));
        m_name->setFont(SystemStyle::font(SystemStyle::TextStyle::body, m_selected ? QFont::DemiBold : QFont::Normal));
        QPalette palette = m_name->palette();
        palette.setColor(QPalette::WindowText, m_selected ? accent : primary);
        m_name->setPalette(palette);
        m_check->setPixmap(SymbolIcon::pixmap(QStringLiteral("checkmark"), 12, accent, devicePixelRatioF()));
        m_delete->setIcon(SymbolIcon::icon(QStringLiteral("trash"), secondary));
    }
    const QString name = displayName(m_watermark);
    if (m_name->text() != name) {
        setPlainText(m_name, name);
        setAccessibleName(name);
    }
    m_check->setVisible(m_selected);

    m_tag->setVisible(m_default);
    m_setDefault->setVisible(!m_default && m_hovered);
    m_delete->setVisible(m_hovered);
}

void WatermarkLibraryRow::enterEvent(QEnterEvent *event)
{
    setHovered(true);
    QWidget::enterEvent(event);
}

void WatermarkLibraryRow::leaveEvent(QEvent *event)
{
    setHovered(false);
    QWidget::leaveEvent(event);
}

void WatermarkLibraryRow::mousePressEvent(QMouseEvent *event)
{
    event->accept();
}

void WatermarkLibraryRow::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onSelect)
        onSelect();
    event->accept();
}
