#include "editor/toolbar/SliderPopover.h"

#include "editor/toolbar/BarStyle.h"
#include "editor/toolbar/PropertyChips.h"
#include "ui/PaintedAccessible.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace {
constexpr double kPadX = 8.4, kPadY = 5.6, kSpacing = 8.4;
constexpr double kSliderWidth = 110, kSliderHeight = 14, kKnob = 14;
constexpr double kValueWidth = 32;
} // namespace

QPointF sliderPopoverCenter(const QRectF &chip, const QSizeF &size)
{
    const double x = std::min(size.width() - 110, std::max(110.0, chip.center().x()));
    const double y = chip.bottom() + 40 > size.height() ? chip.top() - 20 : chip.bottom() + 20;
    return QPointF(x, y);
}

SliderPopoverPanel::SliderPopoverPanel(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    BarStyle::applyBarShadow(this);
    hide();
    // The slider of the chip it belongs to, under the chip's caption.
    PaintedAccessibleSpec a11y;
    a11y.role = QAccessible::Slider;
    a11y.name = [this] { return m_chip ? m_chip->label() : QString(); };
    a11y.valueText = [this] { return m_chip ? m_chip->displayedValue() : QString(); };
    a11y.range = PaintedAccessibleRange{[this] { return m_chip ? m_chip->value() : 0.0; },
                                        [this](double v) {
                                            if (!m_chip)
                                                return;
                                            m_chip->setValue(v);
                                            m_chip->update();
                                            update();
                                        },
                                        [this] { return m_chip ? m_chip->effectiveRange().first : 0.0; },
                                        [this] { return m_chip ? m_chip->effectiveRange().second : 1.0; }, 0};
    setPaintedAccessible(this, std::move(a11y));
}

void SliderPopoverPanel::setChip(ValueStepperChip *chip)
{
    m_chip = chip;
    resize(sizeHint());
    update();
}

QSize SliderPopoverPanel::sizeHint() const
{
    const QFontMetricsF caption(BarStyle::font(12));
    const double labelW = m_chip ? caption.horizontalAdvance(m_chip->label()) : 0;
    const double w = kPadX * 2 + labelW + kSpacing + kSliderWidth + kSpacing + kValueWidth;
    const double h = kPadY * 2 + std::max(caption.height(), kSliderHeight);
    return QSize(int(std::ceil(w)), int(std::ceil(h)));
}

QRectF SliderPopoverPanel::trackRect() const
{
    const QFontMetricsF caption(BarStyle::font(12));
    const double labelW = m_chip ? caption.horizontalAdvance(m_chip->label()) : 0;
    return QRectF(kPadX + labelW + kSpacing, (height() - kSliderHeight) / 2, kSliderWidth, kSliderHeight);
}

double SliderPopoverPanel::valueAt(double x) const
{
    if (!m_chip)
        return 0;
    const auto [lo, hi] = m_chip->effectiveRange();
    const QRectF track = trackRect();
    const double f = std::clamp((x - track.left() - kKnob / 2) / (track.width() - kKnob), 0.0, 1.0);
    return lo + f * (hi - lo);
}

void SliderPopoverPanel::setFromPointer(double x)
{
    if (!m_chip || trackRect().width() <= kKnob)
        return;
    m_chip->setValue(valueAt(x));
    m_chip->update();
    update();
}

void SliderPopoverPanel::mousePressEvent(QMouseEvent *event)
{
    if (trackRect().adjusted(0, -4, 0, 4).contains(event->position()))
        setFromPointer(event->position().x());
    event->accept();
}

void SliderPopoverPanel::mouseMoveEvent(QMouseEvent *event)
{
    if (event->buttons() & Qt::LeftButton)
        setFromPointer(event->position().x());
    event->accept();
}

void SliderPopoverPanel::paintEvent(QPaintEvent *)
{
    if (!m_chip)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    BarStyle::paintBar(p, rect(), 11, 0.96);
    const QFont captionFont = BarStyle::font(12);
    p.setFont(captionFont);
    p.setPen(BarStyle::ink(0.55));
    const QRectF track = trackRect();
    p.drawText(QRectF(kPadX, 0, track.left() - kPadX, height()), Qt::AlignVCenter | Qt::AlignLeft, m_chip->label());

    // Track, fill up to the knob, knob.
    const auto [lo, hi] = m_chip->effectiveRange();
    const double f = hi > lo ? std::clamp((m_chip->value() - lo) / (hi - lo), 0.0, 1.0) : 0;
    const QRectF bar(track.left(), track.center().y() - 2, track.width(), 4);
    BarStyle::fillRounded(p, bar, 2, QColor(0x3F, 0x42, 0x4D));
    const double knobX = track.left() + f * (track.width() - kKnob);
    BarStyle::fillRounded(p, QRectF(bar.left(), bar.top(), knobX + kKnob / 2 - bar.left(), bar.height()), 2,
                          BarStyle::accent());
    QPainterPath knob;
    knob.addEllipse(QRectF(knobX, track.top(), kKnob, kKnob));
    p.fillPath(knob, BarStyle::ink());

    QFont mono = BarStyle::monoDigitFont(10);
    mono.setStyleHint(QFont::Monospace);
    p.setFont(mono);
    p.setPen(BarStyle::ink());
    p.drawText(QRectF(track.right() + kSpacing, 0, kValueWidth, height()), Qt::AlignVCenter | Qt::AlignRight,
               m_chip->displayedValue());
}

// ---------------------------------------------------------------------------

SliderPopoverHost::SliderPopoverHost(QWidget *root) : QObject(root), m_root(root), m_panel(new SliderPopoverPanel(root))
{
}

ValueStepperChip *SliderPopoverHost::expandedChip() const
{
    for (ValueStepperChip *chip : m_root->findChildren<ValueStepperChip *>())
        if (chip->isExpanded() && chip->isVisibleTo(m_root))
            return chip;
    return nullptr;
}

void SliderPopoverHost::refresh()
{
    ValueStepperChip *chip = expandedChip();
    if (!chip) {
        m_panel->hide();
        m_panel->setChip(nullptr);
        return;
    }
    if (m_panel->chip() != chip)
        m_panel->setChip(chip);
    const QRectF r(chip->mapTo(m_root, QPoint(0, 0)), QSizeF(chip->size()));
    const QPointF c = sliderPopoverCenter(r, QSizeF(m_root->size()));
    const QSize s = m_panel->sizeHint();
    m_panel->setGeometry(QRect(int(std::round(c.x() - s.width() / 2.0)), int(std::round(c.y() - s.height() / 2.0)),
                               s.width(), s.height()));
    m_panel->show();
    m_panel->raise();
    m_panel->update();
}
