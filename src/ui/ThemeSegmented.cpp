#include "ui/ThemeSegmented.h"

#include "ui/FocusRing.h"
#include "ui/PaintedAccessible.h"
#include "ui/Shapes.h"
#include "ui/Theme.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QtMath>

namespace {
constexpr double kDivider = 1;
} // namespace

ThemeSegmented::ThemeSegmented(const QList<Option> &options, const QVariant &selection, double fontSize,
                               bool compact, QWidget *parent)
    : QWidget(parent), m_options(options), m_selection(selection), m_fontSize(fontSize), m_compact(compact)
{
    setMouseTracking(true);
    // The row keeps its natural size; it never stretches to its parent.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // One of many: each option is a radio button of the group.
    PaintedAccessibleSpec a11y;
    a11y.role = QAccessible::Grouping;
    a11y.items = [this] {
        QList<PaintedAccessibleItem> items;
        const int selected = selectedIndex();
        for (int i = 0; i < m_options.size(); ++i)
            items.append({m_options.at(i).label, QAccessible::RadioButton, cellRect(i).toAlignedRect(), i == selected});
        return items;
    };
    a11y.pressItem = [this](int index) { choose(index); };
    setPaintedAccessible(this, std::move(a11y));
    setFocusPolicy(Qt::TabFocus);
    attachFocusRing(this, kRadius);
}

void ThemeSegmented::keyPressEvent(QKeyEvent *event)
{
    // Left and right move the choice, as in a group of radio buttons.
    const int step = event->key() == Qt::Key_Left ? -1 : event->key() == Qt::Key_Right ? 1 : 0;
    if (step == 0 || m_options.isEmpty()) {
        QWidget::keyPressEvent(event);
        return;
    }
    const int current = selectedIndex();
    choose(current < 0 ? 0 : std::clamp(current + step, 0, int(m_options.size()) - 1));
}

void ThemeSegmented::choose(int index)
{
    if (index < 0 || index >= m_options.size())
        return;
    const QVariant value = m_options.at(index).value;
    if (value == m_selection)
        return;
    m_selection = value;
    update();
    notifyPaintedAccessibleChanged(this);
    emit selectionChanged(value);
}

void ThemeSegmented::setOptions(const QList<Option> &options)
{
    m_options = options;
    m_hovered = -1;
    m_pressed = -1;
    updateGeometry();
    update();
}

void ThemeSegmented::setSelection(const QVariant &value)
{
    m_selection = value;
    update();
}

int ThemeSegmented::selectedIndex() const
{
    for (int i = 0; i < m_options.size(); ++i) {
        if (m_options.at(i).value == m_selection)
            return i;
    }
    return -1;
}

QFont ThemeSegmented::labelFont() const
{
    return Theme::font(m_fontSize, Theme::weightRegular);
}

QSizeF ThemeSegmented::cellSize(int index) const
{
    const QFontMetricsF fm(labelFont());
    const double insetV = m_compact ? 3.5 : 7;
    const double insetH = m_compact ? 12 * 0.7 : 12;
    return QSizeF(fm.horizontalAdvance(m_options.at(index).label) + 2 * insetH, fm.height() + 2 * insetV);
}

QRectF ThemeSegmented::cellRect(int index) const
{
    if (index < 0 || index >= m_options.size())
        return {};
    double x = 0;
    for (int i = 0; i < index; ++i)
        x += cellSize(i).width() + kDivider;
    const QSizeF s = cellSize(index);
    // Cells share the row's height, so every outline runs the full height.
    return QRectF(x, 0, s.width(), height());
}

QSize ThemeSegmented::sizeHint() const
{
    double w = 0;
    double h = 0;
    for (int i = 0; i < m_options.size(); ++i) {
        const QSizeF s = cellSize(i);
        w += s.width() + (i > 0 ? kDivider : 0);
        h = std::max(h, s.height());
    }
    return QSize(qCeil(w), qCeil(h));
}

int ThemeSegmented::indexAt(const QPointF &pos) const
{
    if (!rect().contains(pos.toPoint()))
        return -1;
    for (int i = 0; i < m_options.size(); ++i) {
        const QRectF r = cellRect(i);
        if (pos.x() >= r.left() && pos.x() < r.right())
            return i;
    }
    return -1;
}

void ThemeSegmented::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF whole = rect();
    const QPainterPath outline = continuousRoundedRect(whole, kRadius);
    p.setClipPath(outline);

    const int last = int(m_options.size()) - 1;
    const QFont font = labelFont();
    const int selected = selectedIndex();
    for (int i = 0; i <= last; ++i) {
        const QRectF cell = cellRect(i);
        if (i > 0)
            p.fillRect(QRectF(cell.left() - kDivider, 0, kDivider, height()), Theme::text16.resolve(this));
        const CornerRadii radii{i == 0 ? kRadius : 0, i == last ? kRadius : 0, i == last ? kRadius : 0,
                                i == 0 ? kRadius : 0};
        const bool isSelected = i == selected;
        if (i == m_hovered && !isSelected)
            p.fillPath(continuousRoundedRect(cell, radii), Theme::text.withOpacity(0.06).resolve(this));
        if (isSelected)
            strokeInside(p, cell, radii, Theme::accent.resolve(this));
        p.setFont(font);
        p.setPen((isSelected ? Theme::accent : Theme::text).resolve(this));
        p.drawText(cell, Qt::AlignCenter | Qt::TextSingleLine, m_options.at(i).label);
    }
    p.setClipping(false);
    strokeInside(p, whole, kRadius, Theme::text16.resolve(this));
}

void ThemeSegmented::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    m_pressed = indexAt(event->position());
}

void ThemeSegmented::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    const int index = indexAt(event->position());
    const int pressed = m_pressed;
    m_pressed = -1;
    if (index < 0 || index != pressed)
        return;
    choose(index);
}

void ThemeSegmented::mouseMoveEvent(QMouseEvent *event)
{
    setHovered(indexAt(event->position()));
}

void ThemeSegmented::leaveEvent(QEvent *event)
{
    setHovered(-1);
    QWidget::leaveEvent(event);
}

void ThemeSegmented::setHovered(int index)
{
    if (index == m_hovered)
        return;
    m_hovered = index;
    update();
}
