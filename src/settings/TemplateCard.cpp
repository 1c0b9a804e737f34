#include "settings/TemplateCard.h"

#include "core/SymbolIcon.h"
#include "decor/TemplateBackgroundPaint.h"
#include "ui/PlainText.h"
#include "ui/Shapes.h"
#include "ui/StatusTag.h"
#include "ui/SystemStyle.h"
#include "ui/Theme.h"
#include "ui/ThemeButton.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

TemplateCard::TemplateCard(const TemplateModel &templ, bool isSelected, bool isDefault, QWidget *parent)
    : QWidget(parent), m_template(templ), m_selected(isSelected), m_default(isDefault)
{
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(kInset, kInset, kInset, kInset);
    outer->setSpacing(6);
    outer->addSpacing(kThumbnailHeight);
    auto *nameRow = new QHBoxLayout;
    nameRow->setSpacing(6);
    m_name = new QLabel(this);
    m_name->setFont(SystemStyle::font(SystemStyle::TextStyle::callout));
    m_name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_name->setTextFormat(Qt::PlainText);
    m_name->installEventFilter(this);
    m_menuButton = new QToolButton(this);
    m_menuButton->setAutoRaise(true);
    m_menuButton->setPopupMode(QToolButton::InstantPopup);
    m_menuButton->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0px; }"));
    m_menuButton->setAccessibleName(QStringLiteral("更多"));
    m_menuButton->setToolTip(QStringLiteral("更多"));
    m_menuButton->setCursor(Qt::ArrowCursor);
    m_menu = new QMenu(m_menuButton);
    const auto call = [](const std::function<void()> &f) {
        if (f)
            f();
    };
    m_menu->addAction(QStringLiteral("设为默认"), this, [this, call] { call(onSetDefault); });
    m_menu->addAction(QStringLiteral("复制"), this, [this, call] { call(onDuplicate); });
    m_menu->addSeparator();
    // Marked as destructive the way the platform's menus can: the red trash symbol.
    m_menu->addAction(SymbolIcon::icon(QStringLiteral("trash"), SystemStyle::red(systemAppearance())),
                      QStringLiteral("删除"), this, [this, call] { call(onDelete); });
    m_menuButton->setMenu(m_menu);
    nameRow->addWidget(m_name, 1);
    nameRow->addWidget(m_menuButton, 0);
    outer->addLayout(nameRow);

    m_tag = new StatusTag(QStringLiteral("默认"), true, this);
    m_setDefault = new ThemeButton(QStringLiteral("设为默认"), QString(), ThemeButton::Kind::secondary, 10, this);
    m_setDefault->setAccessibleName(QStringLiteral("设为默认"));
    m_setDefault->setCursor(Qt::ArrowCursor);
    connect(m_setDefault, &ThemeButton::clicked, this, [this, call] { call(onSetDefault); });
    refresh();
}

void TemplateCard::setState(const TemplateModel &templ, bool isSelected, bool isDefault)
{
    if (templ == m_template && isSelected == m_selected && isDefault == m_default)
        return;
    m_template = templ;
    m_selected = isSelected;
    m_default = isDefault;
    refresh();
}

void TemplateCard::setHovered(bool hovered)
{
    if (hovered == m_hovered)
        return;
    m_hovered = hovered;
    refresh();
}

void TemplateCard::refresh()
{
    const Appearance appearance = effectiveAppearance(this);
    // Texts and icons only when they change: each change lays the gallery out again.
    if (m_shownName != m_template.name) {
        m_shownName = m_template.name;
        setPlainToolTip(m_name, m_template.name);
        setAccessibleName(m_template.name.isEmpty() ? QStringLiteral("模板") : m_template.name);
        elideName();
    }
    if (m_menuButton->icon().isNull() || m_iconAppearance != appearance) {
        m_iconAppearance = appearance;
        m_menuButton->setIcon(SymbolIcon::icon(QStringLiteral("ellipsis.circle"),
                                               SystemStyle::foreground(SystemStyle::Foreground::secondary, appearance)));
    }
    m_tag->setVisible(m_default);
    m_setDefault->setVisible(!m_default && m_hovered);
    placeBadge();
    update(); // the button's plate comes and goes with it
}

void TemplateCard::elideName()
{
    // One line that ends in "…" where it does not fit, never a glyph cut in half.
    const QString shown =
        m_name->fontMetrics().elidedText(m_template.name, Qt::ElideRight, std::max(0, m_name->width()));
    if (m_name->text() != shown)
        setPlainText(m_name, shown);
}

QRectF TemplateCard::thumbnailRect() const
{
    return QRectF(kInset, kInset, width() - 2 * kInset, kThumbnailHeight);
}

void TemplateCard::placeBadge()
{
    const QRectF thumb = thumbnailRect();
    for (QWidget *badge : {static_cast<QWidget *>(m_tag), static_cast<QWidget *>(m_setDefault)}) {
        const QSize size = badge->sizeHint();
        badge->setGeometry(int(thumb.right() - 6 - size.width()), int(thumb.top() + 6), size.width(), size.height());
        badge->raise();
    }
}

QSize TemplateCard::sizeHint() const
{
    return QSize(160, kInset * 2 + kThumbnailHeight + 6 + std::max(m_name->sizeHint().height(), 22));
}

QSize TemplateCard::minimumSizeHint() const
{
    return QSize(60, sizeHint().height());
}

void TemplateCard::resizeEvent(QResizeEvent *event)
{
    placeBadge();
    QWidget::resizeEvent(event);
}

bool TemplateCard::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_name && event->type() == QEvent::Resize)
        elideName();
    return QWidget::eventFilter(watched, event);
}

void TemplateCard::paintEvent(QPaintEvent *)
{
    const Appearance appearance = effectiveAppearance(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(rect());
    const QColor accent = SystemStyle::accent();
    QColor fill = m_selected ? accent : SystemStyle::foreground(SystemStyle::Foreground::primary, appearance);
    fill.setAlphaF(m_selected ? 0.12f : 0.04f);
    p.fillPath(continuousRoundedRect(card, 8), fill);

    const QRectF thumb = thumbnailRect();
    const QPainterPath thumbShape = continuousRoundedRect(thumb, 6);
    p.save();
    p.setClipPath(thumbShape);
    drawTemplateBackground(p, m_template.background, thumb, appearance);
    p.restore();
    p.fillPath(continuousRoundedRect(thumb.adjusted(20, 16, -20, -16), 3), Theme::surfaceSunken.resolve(appearance));
    // The hover button is a bordered label without a fill: over a dark
    // background its text would vanish where it crosses the frame. A plate
    // of the surface colour keeps it whole and readable on any background.
    if (m_setDefault->isVisible())
        p.fillPath(continuousRoundedRect(QRectF(m_setDefault->geometry()), ThemeButton::kRadius),
                   Theme::surface.resolve(appearance));

    if (m_selected)
        strokeInside(p, card, 8, accent, 1.5);
}

void TemplateCard::enterEvent(QEnterEvent *event)
{
    setHovered(true);
    QWidget::enterEvent(event);
}

void TemplateCard::leaveEvent(QEvent *event)
{
    setHovered(false);
    QWidget::leaveEvent(event);
}

void TemplateCard::mousePressEvent(QMouseEvent *event)
{
    event->accept();
}

void TemplateCard::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && continuousRoundedRect(QRectF(rect()), 8).contains(event->position())
        && action)
        action();
    event->accept();
}
