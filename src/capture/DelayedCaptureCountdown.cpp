#include "DelayedCaptureCountdown.h"
#include "ui/ChromeBackground.h"

#include "platform/EscapeKeyGrab.h"
#include "ui/PaintedAccessible.h"
#include "ui/Theme.h"

#include <QCoro/QCoroTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QVBoxLayout>

#include <memory>

namespace {

std::chrono::milliseconds g_step{1000};
constexpr std::chrono::milliseconds afterHide{250};

// The panel always draws with the dark values of the palette.
QColor dark(const ThemeColor &c)
{
    return c.resolve(Appearance::dark);
}

} // namespace

void CountdownState::setRemaining(int value)
{
    if (value == m_remaining)
        return;
    m_remaining = value;
    emit changed();
}

CountdownView::CountdownView(CountdownState *state, const QString &message, std::function<void()> onCancel,
                             QWidget *parent)
    : QWidget(parent), m_state(state), m_message(message), m_onCancel(std::move(onCancel))
{
    setAttribute(Qt::WA_TranslucentBackground);
    m_shown = state ? QString::number(state->remaining()) : QString();
    connect(state, &CountdownState::changed, this, &CountdownView::startTransition);
    // Read as the seconds left and the message; pressing it cancels, like a click.
    setAccessibleDescription(QStringLiteral("点击或 Esc 取消"));
    PaintedAccessibleSpec a11y;
    a11y.name = [this] {
        return m_state ? QStringLiteral("%1 %2").arg(m_state->remaining()).arg(m_message) : m_message;
    };
    a11y.press = [this] {
        if (m_onCancel)
            m_onCancel();
    };
    setPaintedAccessible(this, std::move(a11y));
    connect(state, &CountdownState::changed, this, [this] { notifyPaintedAccessibleChanged(this); });
}

void CountdownView::startTransition()
{
    const QString next = m_state ? QString::number(m_state->remaining()) : QString();
    if (next == m_shown)
        return;
    m_previous = m_shown;
    m_shown = next;
    if (m_roll)
        m_roll->stop();
    auto *roll = new QVariantAnimation(this);
    roll->setStartValue(0.0);
    roll->setEndValue(1.0);
    roll->setDuration(transitionMs);
    roll->setEasingCurve(QEasingCurve::InOutQuad);
    connect(roll, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_progress = v.toDouble();
        update();
    });
    m_roll = roll;
    m_progress = 0;
    roll->start(QAbstractAnimation::DeleteWhenStopped);
    update();
}

void CountdownView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // In a panel without a compositor behind it nothing can show through
    // rounded corners (they would come out black): the panel is square there.
    const bool opaqueHost = parentWidget() && parentWidget()->isWindow()
                            && !parentWidget()->testAttribute(Qt::WA_TranslucentBackground);
    if (opaqueHost) {
        p.setRenderHint(QPainter::Antialiasing, false);
        p.fillRect(rect(), dark(Theme::surface));
        p.setPen(QPen(dark(Theme::text16), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRect(rect().adjusted(0, 0, -1, -1));
        p.setRenderHint(QPainter::Antialiasing);
    } else {
        QPainterPath path;
        path.addRoundedRect(box, 10, 10);
        p.fillPath(path, dark(Theme::surface));
        p.setPen(QPen(dark(Theme::text16), 1));
        p.drawPath(path);
    }

    QFont number = Theme::font(56);
    number.setFamilies({QStringLiteral("DejaVu Sans Mono"), QStringLiteral("monospace")});
    number.setStyleHint(QFont::Monospace);
    const QFont messageFont = Theme::font(13, Theme::weightRegular);
    const QFont hintFont = Theme::font(11, Theme::weightRegular);

    const QFontMetricsF nm(number), mm(messageFont), hm(hintFont);
    const qreal spacing = 5.6;
    const qreal total = nm.height() + spacing + mm.height() + spacing + hm.height();
    qreal y = (height() - total) / 2;
    p.setFont(number);
    p.setPen(dark(Theme::accent));
    const QRectF numberRect(0, y, width(), nm.height());
    if (m_progress < 1 && !m_previous.isEmpty()) {
        // Counting down: the old number rolls down and fades, the new one
        // comes in from above.
        const qreal travel = nm.height() * 0.45;
        p.save();
        p.setClipRect(numberRect);
        p.setOpacity(1 - m_progress);
        p.drawText(numberRect.translated(0, travel * m_progress), Qt::AlignHCenter | Qt::AlignVCenter, m_previous);
        p.setOpacity(m_progress);
        p.drawText(numberRect.translated(0, -travel * (1 - m_progress)), Qt::AlignHCenter | Qt::AlignVCenter, m_shown);
        p.restore();
    } else {
        p.drawText(numberRect, Qt::AlignHCenter | Qt::AlignVCenter, m_shown);
    }
    y += nm.height() + spacing;
    p.setFont(messageFont);
    p.setPen(dark(Theme::text));
    p.drawText(QRectF(0, y, width(), mm.height()), Qt::AlignHCenter | Qt::AlignVCenter, m_message);
    y += mm.height() + spacing;
    p.setFont(hintFont);
    p.setPen(dark(Theme::text55));
    p.drawText(QRectF(0, y, width(), hm.height()), Qt::AlignHCenter | Qt::AlignVCenter,
               QStringLiteral("点击或 Esc 取消"));
}

void CountdownView::mousePressEvent(QMouseEvent *event)
{
    // The whole rectangle, corners included, is the hit area.
    if (event->button() == Qt::LeftButton && m_onCancel)
        m_onCancel();
    event->accept();
}

CountdownPanel::CountdownPanel(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus
                          | Qt::X11BypassWindowManagerHint)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setTranslucentWhereComposited(this);
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowTitle(QStringLiteral("延时截图倒计时"));
}

void CountdownPanel::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        if (onCancel)
            onCancel();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void DelayedCaptureCountdown::setStepForTesting(std::chrono::milliseconds step)
{
    g_step = step;
}

DelayedCaptureCountdown::DelayedCaptureCountdown(QObject *parent) : QObject(parent) {}

// The run's coroutine frame owns the panel and its state; they go when it ends.
DelayedCaptureCountdown::~DelayedCaptureCountdown() = default;

QCoro::Task<bool> DelayedCaptureCountdown::run(int seconds, QScreen *screenArg, QString message)
{
    m_cancelled = false;
    QPointer<QScreen> screen(screenArg);
    QPointer<DelayedCaptureCountdown> self(this);

    auto state = std::make_unique<CountdownState>(seconds);
    auto panel = std::make_unique<CountdownPanel>();
    m_state = state.get();
    m_panel = panel.get();
    panel->onCancel = [self] {
        if (self)
            self->cancel();
    };
    auto *view = new CountdownView(state.get(), message, panel->onCancel, panel.get());
    auto *layout = new QVBoxLayout(panel.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);

    // The panel sits in the middle of the screen's full geometry.
    if (screen)
        panel->setScreen(screen);
    const QRectF frame = screen ? QRectF(screen->geometry()) : QRectF(0, 0, 220, 168);
    panel->setGeometry(qRound(frame.center().x() - 110), qRound(frame.center().y() - 84), 220, 168);

    std::unique_ptr<EscapeKeyGrab> escape;
    if (seconds > 0) {
        panel->show();
        panel->raise();
        escape = std::make_unique<EscapeKeyGrab>();
        QObject::connect(escape.get(), &EscapeKeyGrab::pressed, panel.get(), [self] {
            if (self)
                self->cancel();
        });
    }

    for (int n = seconds; n >= 1; --n) {
        state->setRemaining(n);
        auto second = QCoro::sleepFor(g_step);  // named: GCC 12 mishandles awaited temporaries
        co_await second;
        if (!self || self->m_cancelled)
            break;
    }

    escape.reset();
    panel->hide();
    panel.reset();
    auto pause = QCoro::sleepFor(afterHide);
    co_await pause;
    state.reset();
    if (!self)
        co_return false;
    co_return !m_cancelled;
}
