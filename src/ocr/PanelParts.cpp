#include "ocr/PanelParts.h"

#include "ui/Shapes.h"
#include "ui/Symbol.h"

#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

SymbolView::SymbolView(const QString &symbol, double size, ThemeColor color, QWidget *parent)
    : QWidget(parent), m_symbol(symbol), m_size(size), m_color(color)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize SymbolView::sizeHint() const
{
    return symbolBoxSize(m_size).toSize();
}

void SymbolView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    drawSymbol(p, m_symbol, QRectF(rect()), m_color.resolve(this), m_size);
}

SymbolButton::SymbolButton(const QString &symbol, double size, ThemeColor color, const QString &accessibleName,
                           QWidget *parent)
    : QAbstractButton(parent), m_symbol(symbol), m_size(size), m_color(color)
{
    setAccessibleName(accessibleName);
    setToolTip(accessibleName);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SymbolButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (isDown() || underMouse()) {
        p.setPen(Qt::NoPen);
        p.setBrush(Theme::text07.resolve(this));
        p.drawEllipse(QRectF(rect()));
    }
    drawSymbol(p, m_symbol, QRectF(rect()), m_color.resolve(this), m_size);
}

bool SymbolButton::hitButton(const QPoint &pos) const
{
    const QPointF d = QPointF(pos) - QRectF(rect()).center();
    const double r = std::min(width(), height()) / 2.0;
    return d.x() * d.x() + d.y() * d.y() <= r * r;
}

BusyIndicator::BusyIndicator(QWidget *parent) : QWidget(parent), m_timer(new QTimer(this))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(QStringLiteral("进行中"));
    m_timer->setInterval(50);
    connect(m_timer, &QTimer::timeout, this, [this] {
        m_angle = (m_angle + 30) % 360;
        update();
    });
}

void BusyIndicator::showEvent(QShowEvent *)
{
    m_timer->start();
}

void BusyIndicator::hideEvent(QHideEvent *)
{
    m_timer->stop();
}

void BusyIndicator::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(2, 2, -2, -2);
    p.setPen(QPen(Theme::text16.resolve(this), 2));
    p.drawEllipse(r);
    p.setPen(QPen(Theme::text55.resolve(this), 2, Qt::SolidLine, Qt::RoundCap));
    p.drawArc(r, -m_angle * 16, 100 * 16);
}

FieldBox::FieldBox(QWidget *content, QWidget *parent, int fixedHeight, int inset) : QWidget(parent)
{
    if (fixedHeight > 0)
        setFixedHeight(fixedHeight);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(inset, inset, inset, inset);
    layout->addWidget(content);
}

void FieldBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape = continuousRoundedRect(QRectF(rect()), 8);
    p.fillPath(shape, Theme::background.withOpacity(0.94).resolve(this));
    p.setPen(QPen(Theme::text16.resolve(this), 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(continuousRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 7.5));
}

QLabel *makePlainLabel(const QString &text, double size, ThemeColor color, QWidget *parent, QFont::Weight weight)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setFont(Theme::font(size, weight));
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, color.resolve(Appearance::dark));
    label->setPalette(pal);
    return label;
}
