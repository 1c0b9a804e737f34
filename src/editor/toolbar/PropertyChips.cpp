#include "editor/toolbar/PropertyChips.h"

#include "editor/toolbar/BarStyle.h"
#include "editor/toolbar/ToolbarSession.h"
#include "ui/PaintedAccessible.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace {
constexpr double kCaptionSize = 12;
constexpr double kChevronSize = 10;
constexpr double kSpacing = 2.8;
constexpr double kPadX = 5, kPadY = 3;

void strokeCapsuleInside(QPainter &p, const QRectF &r, const QColor &color)
{
    BarStyle::strokeInside(p, r, r.height() / 2, color, 1);
}
} // namespace

// ---------------------------------------------------------------------------

ValueStepperChip::ValueStepperChip(Config config, QWidget *parent) : QWidget(parent), m_config(std::move(config))
{
    setAttribute(Qt::WA_Hover);
    setMouseTracking(true);
    setCursor(Qt::ArrowCursor);
    setToolTip(m_config.slidable ? QStringLiteral("点击弹出") + m_config.label + QStringLiteral("滑杆")
                                 : QStringLiteral("点击切换") + m_config.label);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Read as its caption and value ("粗细 3"); pressing steps or opens the
    // slider, and the value can be set directly within the chip's range.
    PaintedAccessibleSpec a11y;
    a11y.name = [this] { return m_config.label + QLatin1Char(' ') + displayedValue(); };
    a11y.valueText = [this] { return displayedValue(); };
    a11y.press = [this] { activate(); };
    a11y.range = PaintedAccessibleRange{[this] { return value(); },
                                        [this](double v) {
                                            setValue(v);
                                            update();
                                        },
                                        [this] { return effectiveRange().first; },
                                        [this] { return effectiveRange().second; }, 0};
    setPaintedAccessible(this, std::move(a11y));
}

std::pair<double, double> ValueStepperChip::effectiveRange() const
{
    if (m_config.range)
        return *m_config.range;
    if (m_config.presets.isEmpty())
        return {0, 1};
    const auto [lo, hi] = std::minmax_element(m_config.presets.begin(), m_config.presets.end());
    return {*lo, *hi};
}

bool ValueStepperChip::isExpanded() const
{
    if (!m_config.model)
        return false;
    const auto expanded = m_config.model->expandedSliderLabel();
    return expanded && *expanded == identity();
}

void ValueStepperChip::activate()
{
    if (m_config.slidable) {
        if (!m_config.model)
            return;
        if (isExpanded())
            m_config.model->setExpandedSliderLabel(std::nullopt);
        else
            m_config.model->setExpandedSliderLabel(identity());
        update();
        return;
    }
    const QList<double> &presets = m_config.presets;
    if (presets.isEmpty())
        return;
    const double v = value();
    qsizetype next = 0;
    for (qsizetype i = 0; i < presets.size(); ++i) {
        if (std::abs(presets[i] - v) < 0.001) {
            next = i + 1 < presets.size() ? i + 1 : 0;
            break;
        }
    }
    setValue(presets[next]);
    update();
}

QSize ValueStepperChip::sizeHint() const
{
    const QFontMetricsF caption(BarStyle::font(kCaptionSize));
    const QFontMetricsF digits(BarStyle::monoDigitFont(kCaptionSize));
    // The value slot is as wide as the widest of the range's upper end and
    // the current value, so the chip keeps its width while the value moves.
    const double valueWidth = std::max(digits.horizontalAdvance(display(effectiveRange().second)),
                                       digits.horizontalAdvance(displayedValue()));
    double w = kPadX * 2 + caption.horizontalAdvance(m_config.label) + kSpacing + valueWidth;
    if (m_config.slidable)
        w += kSpacing + kChevronSize;
    const double h = kPadY * 2 + std::max(caption.height(), digits.height());
    return QSize(int(std::ceil(w)), int(std::ceil(h)));
}

void ValueStepperChip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    if (isHighlighted())
        BarStyle::fillRounded(p, r, 4, BarStyle::ink(0.07));
    const QFont captionFont = BarStyle::font(kCaptionSize);
    const QFont digitFont = BarStyle::monoDigitFont(kCaptionSize);
    const QFontMetricsF caption(captionFont), digits(digitFont);
    double x = kPadX;
    p.setFont(captionFont);
    p.setPen(BarStyle::ink(0.55));
    const double capW = caption.horizontalAdvance(m_config.label);
    p.drawText(QRectF(x, 0, capW + 1, r.height()), Qt::AlignVCenter | Qt::AlignLeft, m_config.label);
    x += capW + kSpacing;
    p.setFont(digitFont);
    p.setPen(isHighlighted() ? BarStyle::accent() : BarStyle::ink());
    const double valueW = std::max(digits.horizontalAdvance(display(effectiveRange().second)),
                                   digits.horizontalAdvance(displayedValue()));
    p.drawText(QRectF(x, 0, valueW + 1, r.height()), Qt::AlignVCenter | Qt::AlignLeft, displayedValue());
    x += valueW + kSpacing;
    if (m_config.slidable)
        BarStyle::paintSymbol(p, QRectF(x, (r.height() - kChevronSize) / 2, kChevronSize, kChevronSize),
                              isExpanded() ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down"),
                              BarStyle::ink(0.55));
}

void ValueStepperChip::mousePressEvent(QMouseEvent *event) { event->accept(); }

void ValueStepperChip::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        activate();
    event->accept();
}

void ValueStepperChip::enterEvent(QEnterEvent *)
{
    m_hovered = true;
    update();
}

void ValueStepperChip::leaveEvent(QEvent *)
{
    m_hovered = false;
    update();
}

// ---------------------------------------------------------------------------

PropertySeg::PropertySeg(QStringList labels, std::function<int()> selectedIndex, std::function<void(int)> select,
                         QWidget *parent)
    : QWidget(parent), m_labels(std::move(labels)), m_selected(std::move(selectedIndex)), m_select(std::move(select))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    PaintedAccessibleSpec a11y;
    a11y.role = QAccessible::Grouping;
    a11y.items = [this] {
        QList<PaintedAccessibleItem> items;
        for (int i = 0; i < m_labels.size(); ++i)
            items.append({m_labels.at(i), QAccessible::RadioButton, optionRect(i), this->selectedIndex() == i});
        return items;
    };
    a11y.pressItem = [this](int index) { choose(index); };
    setPaintedAccessible(this, std::move(a11y));
}

QList<int> PropertySeg::widths() const
{
    const QFontMetricsF fm(BarStyle::font(12));
    QList<int> w;
    for (const QString &l : m_labels)
        w << int(std::ceil(fm.horizontalAdvance(l) + 16));
    return w;
}

QRect PropertySeg::optionRect(int i) const
{
    const QList<int> w = widths();
    double x = 0;
    for (int k = 0; k < i; ++k)
        x += w[k] + kSpacing;
    return QRect(int(std::round(x)), 0, w.value(i), height());
}

QSize PropertySeg::sizeHint() const
{
    const QFontMetricsF fm(BarStyle::font(12));
    double w = 0;
    for (int v : widths())
        w += v;
    w += kSpacing * std::max<qsizetype>(0, m_labels.size() - 1);
    return QSize(int(std::ceil(w)), int(std::ceil(fm.height() + 6)));
}

void PropertySeg::choose(int i)
{
    if (i >= 0 && i < m_labels.size() && m_select)
        m_select(i);
    update();
}

void PropertySeg::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setFont(BarStyle::font(12));
    const int selected = selectedIndex();
    for (int i = 0; i < m_labels.size(); ++i) {
        const QRectF r = optionRect(i);
        const bool on = i == selected;
        p.setPen(on ? BarStyle::accent() : BarStyle::inkSecondary());
        p.drawText(r, Qt::AlignCenter, m_labels[i]);
        if (on)
            strokeCapsuleInside(p, r, BarStyle::accent());
    }
}

void PropertySeg::mouseReleaseEvent(QMouseEvent *event)
{
    for (int i = 0; i < m_labels.size(); ++i)
        if (optionRect(i).contains(event->position().toPoint()))
            choose(i);
    event->accept();
}

// ---------------------------------------------------------------------------

PropertyToggleChip::PropertyToggleChip(QString title, std::function<bool()> isOn, std::function<void(bool)> setOn,
                                       QWidget *parent)
    : QWidget(parent), m_title(std::move(title)), m_isOn(std::move(isOn)), m_setOn(std::move(setOn))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    PaintedAccessibleSpec a11y;
    a11y.name = [this] { return m_title; };
    a11y.checked = [this] { return std::optional<bool>(this->isOn()); };
    a11y.press = [this] { toggle(); };
    setPaintedAccessible(this, std::move(a11y));
}

void PropertyToggleChip::toggle()
{
    if (m_setOn)
        m_setOn(!isOn());
    update();
}

QSize PropertyToggleChip::sizeHint() const
{
    const QFontMetricsF fm(BarStyle::font(12));
    return QSize(int(std::ceil(fm.horizontalAdvance(m_title) + 16)), int(std::ceil(fm.height() + 6)));
}

void PropertyToggleChip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    const bool on = isOn();
    if (on) {
        QColor tint = BarStyle::accent();
        tint.setAlphaF(0.13f);
        BarStyle::fillRounded(p, r, r.height() / 2, tint);
    }
    strokeCapsuleInside(p, r, on ? BarStyle::accent() : BarStyle::ink(0.16));
    p.setFont(BarStyle::font(12));
    p.setPen(on ? BarStyle::accent() : BarStyle::inkSecondary());
    p.drawText(r, Qt::AlignCenter, m_title);
}

void PropertyToggleChip::mouseReleaseEvent(QMouseEvent *event)
{
    if (rect().contains(event->position().toPoint()))
        toggle();
    event->accept();
}
