#include "ui/ColorPresetRow.h"

#include "ui/FocusRing.h"
#include "ui/HexColor.h"
#include "ui/PaintedAccessible.h"
#include "ui/SystemStyle.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <QtMath>

ColorPresetRow::ColorPresetRow(const QString &colorHex, const QStringList &presets, QWidget *parent)
    : QWidget(parent), m_colorHex(colorHex), m_presets(presets)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Each swatch is one radio button, named by its place and its colour.
    PaintedAccessibleSpec a11y;
    a11y.role = QAccessible::Grouping;
    a11y.name = [] { return QStringLiteral("颜色"); };
    a11y.items = [this] {
        QList<PaintedAccessibleItem> items;
        for (int i = 0; i < m_presets.size(); ++i)
            items.append({QStringLiteral("颜色 %1 %2").arg(i + 1).arg(m_presets.at(i)), QAccessible::RadioButton,
                          swatchRect(i).toAlignedRect(), isSelected(i)});
        return items;
    };
    a11y.pressItem = [this](int index) { choose(index); };
    setPaintedAccessible(this, std::move(a11y));
    setFocusPolicy(Qt::TabFocus);
    attachFocusRing(this, kSwatch / 2);
}

void ColorPresetRow::keyPressEvent(QKeyEvent *event)
{
    // Left and right move the choice along the swatches.
    const int step = event->key() == Qt::Key_Left ? -1 : event->key() == Qt::Key_Right ? 1 : 0;
    if (step == 0 || m_presets.isEmpty()) {
        QWidget::keyPressEvent(event);
        return;
    }
    int current = -1;
    for (int i = 0; i < m_presets.size() && current < 0; ++i)
        if (isSelected(i))
            current = i;
    choose(current < 0 ? 0 : std::clamp(current + step, 0, int(m_presets.size()) - 1));
}

void ColorPresetRow::choose(int index)
{
    if (index < 0 || index >= m_presets.size())
        return;
    m_colorHex = m_presets.at(index);
    update();
    notifyPaintedAccessibleChanged(this);
    emit colorHexChanged(m_colorHex);
}

void ColorPresetRow::setColorHex(const QString &colorHex)
{
    m_colorHex = colorHex;
    update();
}

void ColorPresetRow::setPresets(const QStringList &presets)
{
    m_presets = presets;
    m_pressed = -1;
    updateGeometry();
    update();
}

bool ColorPresetRow::isSelected(int index) const
{
    return index >= 0 && index < m_presets.size()
        && m_colorHex.compare(m_presets.at(index), Qt::CaseInsensitive) == 0;
}

QRectF ColorPresetRow::swatchRect(int index) const
{
    const double y = (height() - kSwatch) / 2;
    return QRectF(kMargin + index * (kSwatch + kSpacing), y, kSwatch, kSwatch);
}

int ColorPresetRow::swatchAt(const QPointF &pos) const
{
    for (int i = 0; i < m_presets.size(); ++i) {
        const QRectF r = swatchRect(i);
        const QPointF d = pos - r.center();
        if (d.x() * d.x() + d.y() * d.y() <= (kSwatch / 2) * (kSwatch / 2))
            return i;
    }
    return -1;
}

QSize ColorPresetRow::sizeHint() const
{
    const qsizetype n = m_presets.size();
    const double w = n > 0 ? n * kSwatch + (n - 1) * kSpacing : 0;
    return QSize(qCeil(w + 2 * kMargin), qCeil(kSwatch + 2 * kMargin));
}

void ColorPresetRow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Appearance appearance = effectiveAppearance(this);
    for (int i = 0; i < m_presets.size(); ++i) {
        const QRectF r = swatchRect(i);
        // A preset that is no colour text still shows (and can be chosen) as black.
        p.setPen(Qt::NoPen);
        p.setBrush(colorFromHex(m_presets.at(i)).value_or(QColor(Qt::black)));
        p.drawEllipse(r);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(SystemStyle::separator(appearance), 1));
        p.drawEllipse(r.adjusted(0.5, 0.5, -0.5, -0.5));
        if (isSelected(i)) {
            p.setPen(QPen(SystemStyle::accent(), kRingWidth));
            p.drawEllipse(r.adjusted(-kRingGap, -kRingGap, kRingGap, kRingGap));
        }
    }
}

void ColorPresetRow::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    m_pressed = swatchAt(event->position());
    if (m_pressed < 0)
        event->ignore();
}

void ColorPresetRow::mouseReleaseEvent(QMouseEvent *event)
{
    const int index = swatchAt(event->position());
    const int pressed = m_pressed;
    m_pressed = -1;
    if (event->button() != Qt::LeftButton || index < 0 || index != pressed)
        return;
    choose(index);
}

bool ColorPresetRow::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const int index = swatchAt(help->pos());
        if (index >= 0)
            QToolTip::showText(help->globalPos(), m_presets.at(index), this, swatchRect(index).toRect());
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}
