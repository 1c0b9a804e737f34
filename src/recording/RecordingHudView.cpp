#include "recording/RecordingHudView.h"

#include "recording/RecordingHudState.h"
#include "ui/ChromeBackground.h"
#include "ui/Symbol.h"
#include "ui/Theme.h"

#include <QFontDatabase>
#include <QPainter>
#include <QPainterPath>

namespace {
// The display is always drawn dark: it sits over whatever is being recorded.
QColor dark(const ThemeColor &color) { return color.resolve(Appearance::dark); }
constexpr double pad = 8.4, side = 11.2, spacing = 8.4, dot = 8.4, button = 26;

QFont timeFont()
{
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    f.setPixelSize(13);
    return f;
}
QFont badgeFont()
{
    QFont f;
    f.setPixelSize(10);
    return f;
}
} // namespace

RecordingHudButton::RecordingHudButton(const QString &symbol, bool danger, QWidget *parent)
    : QPushButton(parent), m_symbol(symbol), m_danger(danger)
{
    setFixedSize(int(button), int(button));
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
}

void RecordingHudButton::setSymbol(const QString &symbol)
{
    if (symbol == m_symbol)
        return;
    m_symbol = symbol;
    update();
}

void RecordingHudButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(dark(isDown() ? Theme::text16 : Theme::text07));
    p.drawEllipse(QRectF(rect()));
    drawSymbol(p, m_symbol, QRectF(rect()), m_danger ? dark(Theme::danger) : dark(Theme::text), 12);
}

RecordingHudView::RecordingHudView(RecordingHUDState *state, int shadowMargin, QWidget *parent)
    : QWidget(parent), m_state(state), m_margin(shadowMargin)
{
    m_pause = new RecordingHudButton(QStringLiteral("pause.fill"), false, this);
    m_stop = new RecordingHudButton(QStringLiteral("stop.fill"), true, this);
    m_cancel = new RecordingHudButton(QStringLiteral("xmark"), false, this);
    m_stop->setToolTip(QStringLiteral("停止并保存"));
    m_stop->setAccessibleName(m_stop->toolTip());
    m_cancel->setToolTip(QStringLiteral("取消（不保存）"));
    m_cancel->setAccessibleName(m_cancel->toolTip());
    connect(m_pause, &QPushButton::clicked, this, [this] {
        if (onTogglePause)
            onTogglePause();
    });
    connect(m_stop, &QPushButton::clicked, this, [this] {
        if (onStop)
            onStop();
    });
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        if (onCancel)
            onCancel();
    });
    if (m_state)
        connect(m_state, &RecordingHUDState::changed, this, &RecordingHudView::sync);
    sync();
    resize(sizeHint());
}

void RecordingHudView::sync()
{
    const bool paused = m_state && m_state->isPaused();
    m_pause->setSymbol(paused ? QStringLiteral("play.fill") : QStringLiteral("pause.fill"));
    m_pause->setToolTip(paused ? QStringLiteral("继续") : QStringLiteral("暂停"));
    m_pause->setAccessibleName(m_pause->toolTip());
    update();
}

QSize RecordingHudView::capsuleSize() const
{
    const int timeWidth = QFontMetrics(timeFont()).horizontalAdvance(QStringLiteral("000:00"));
    const int badgeWidth = QFontMetrics(badgeFont()).horizontalAdvance(QStringLiteral("MP4"));
    const double width = side * 2 + dot + timeWidth + badgeWidth + button * 3 + spacing * 5;
    return QSize(int(std::ceil(width)), int(std::ceil(button + pad * 2)));
}

QSize RecordingHudView::sizeHint() const
{
    return capsuleSize() + QSize(m_margin * 2, m_margin * 2);
}

QRect RecordingHudView::capsuleRect() const
{
    return QRect(QPoint(m_margin, m_margin), capsuleSize());
}

void RecordingHudView::resizeEvent(QResizeEvent *)
{
    const QRect c = capsuleRect();
    int x = c.right() + 1 - int(side) - int(button);
    for (RecordingHudButton *b : {m_cancel, m_stop, m_pause}) {
        b->move(x, c.top() + int(pad));
        x -= int(button + spacing);
    }
}

void RecordingHudView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF c = capsuleRect();
    const double radius = c.height() / 2;
    if (m_margin > 0) {
        paintChromeShadow(p, c, radius, Theme::panelChrome, Appearance::dark);
    }
    QPainterPath capsule;
    capsule.addRoundedRect(c, radius, radius);
    p.fillPath(capsule, dark(Theme::surface.withOpacity(0.97)));
    p.setPen(QPen(dark(Theme::panelBorder), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(c.adjusted(0.5, 0.5, -0.5, -0.5), std::min(12.0, radius), std::min(12.0, radius));

    const bool paused = m_state && m_state->isPaused();
    double x = c.left() + side;
    const double mid = c.center().y();
    p.setPen(Qt::NoPen);
    p.setBrush(paused ? dark(Theme::text55) : dark(Theme::danger));
    p.drawEllipse(QRectF(x, mid - dot / 2, dot, dot));
    x += dot + spacing;
    p.setFont(timeFont());
    p.setPen(dark(Theme::text));
    const QString time = m_state ? m_state->elapsedText() : QStringLiteral("00:00");
    const int timeWidth = QFontMetrics(timeFont()).horizontalAdvance(time);
    p.drawText(QRectF(x, c.top(), timeWidth + 1, c.height()), Qt::AlignVCenter | Qt::AlignLeft, time);
    x += timeWidth + spacing;
    p.setFont(badgeFont());
    p.setPen(dark(Theme::text55));
    const QString badge = m_state ? rawValue(m_state->format()).toUpper() : QStringLiteral("MP4");
    p.drawText(QRectF(x, c.top(), 40, c.height()), Qt::AlignVCenter | Qt::AlignLeft, badge);
}
