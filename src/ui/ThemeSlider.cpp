#include "ui/ThemeSlider.h"

#include "ui/FocusRing.h"
#include "ui/PaintedAccessible.h"
#include "ui/Shapes.h"
#include "ui/Theme.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

ThemeSlider::ThemeSlider(double value, double lower, double upper, QWidget *parent)
    : QWidget(parent), m_value(value), m_lower(lower), m_upper(upper)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(int(kKnob));
    PaintedAccessibleSpec a11y;
    a11y.role = QAccessible::Slider;
    a11y.range = PaintedAccessibleRange{[this] { return m_value; },
                                        [this](double v) {
                                            if (m_upper == m_lower)
                                                return;
                                            m_value = v;
                                            update();
                                            emit valueChanged(m_value);
                                        },
                                        [this] { return m_lower; }, [this] { return m_upper; }, 0};
    setPaintedAccessible(this, std::move(a11y));
    setFocusPolicy(Qt::TabFocus);
    attachFocusRing(this, kKnob / 2);
}

void ThemeSlider::keyPressEvent(QKeyEvent *event)
{
    // Arrows step a twentieth of the range; Home and End go to the ends.
    const double span = m_upper - m_lower;
    double target = m_value;
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Down:
        target = m_value - span / 20;
        break;
    case Qt::Key_Right:
    case Qt::Key_Up:
        target = m_value + span / 20;
        break;
    case Qt::Key_Home:
        target = m_lower;
        break;
    case Qt::Key_End:
        target = m_upper;
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    if (span == 0)
        return;
    m_value = std::clamp(target, m_lower, m_upper);
    update();
    emit valueChanged(m_value);
}

void ThemeSlider::setValue(double value)
{
    m_value = value;
    update();
}

void ThemeSlider::setRange(double lower, double upper)
{
    m_lower = lower;
    m_upper = upper;
    update();
}

QSize ThemeSlider::sizeHint() const { return QSize(120, int(kKnob)); }
QSize ThemeSlider::minimumSizeHint() const { return QSize(int(kKnob), int(kKnob)); }

std::optional<double> ThemeSlider::fractionAt(double x, double width, double knobSize)
{
    const double travel = width - knobSize;
    if (!(travel > 0))
        return std::nullopt;
    return std::clamp((x - knobSize / 2) / travel, 0.0, 1.0);
}

double ThemeSlider::fraction() const
{
    // A range without extent has no position to show: keep the knob at the
    // start rather than dividing by zero.
    const double span = m_upper - m_lower;
    if (span == 0)
        return 0;
    return (m_value - m_lower) / span;
}

double ThemeSlider::knobOffset() const
{
    return fraction() * (width() - kKnob);
}

void ThemeSlider::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double midY = height() / 2.0;
    const double x = knobOffset();
    const QRectF track(0, midY - kTrackHeight / 2, width(), kTrackHeight);
    p.fillPath(capsule(track), Theme::track.resolve(this));
    const double fillW = x + kKnob / 2;
    if (fillW > 0)
        p.fillPath(capsule(QRectF(0, track.top(), fillW, kTrackHeight)), Theme::accent.resolve(this));
    p.setPen(Qt::NoPen);
    p.setBrush(Theme::accent.resolve(this));
    p.drawEllipse(QRectF(x, midY - kKnob / 2, kKnob, kKnob));
}

void ThemeSlider::setFromPointer(double x)
{
    if (m_upper == m_lower)
        return;
    const auto f = fractionAt(x, width());
    if (!f)
        return;
    m_value = m_lower + (m_upper - m_lower) * *f;
    update();
    emit valueChanged(m_value);
}

void ThemeSlider::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    setFromPointer(event->position().x());
}

void ThemeSlider::mouseMoveEvent(QMouseEvent *event)
{
    // Qt keeps delivering moves to the pressed widget while the pointer is
    // outside it, so a drag past either end pins the value to that end.
    if (event->buttons() & Qt::LeftButton)
        setFromPointer(event->position().x());
}
