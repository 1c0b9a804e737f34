#include "tools/RulerOverlayView.h"

#include "tools/RulerModel.h"
#include "ui/Theme.h"

#include <QFontDatabase>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {
QColor dark(const ThemeColor &c)
{
    return c.resolve(Appearance::dark);
}

QFont readingFont()
{
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    f.setPixelSize(10);
    return f;
}

QFont hintFont()
{
    QFont f;
    f.setPixelSize(12);
    return f;
}
} // namespace

RulerOverlayView::RulerOverlayView(RulerModel *model, QWidget *parent) : QWidget(parent), m_model(model)
{
    setAccessibleName(QStringLiteral("屏幕测距"));
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::CrossCursor);
    if (model) {
        resize(model->sizePt().toSize());
        connect(model, &RulerModel::changed, this, qOverload<>(&QWidget::update));
    }
}

QString RulerOverlayView::hintText()
{
    return QStringLiteral("悬停吸附色块 · 拖拽自由测量 · Ctrl+C 复制读数 · Esc / 右键退出");
}

QSizeF RulerOverlayView::readingSize(const QString &reading)
{
    const QFontMetricsF fm(readingFont());
    return fm.boundingRect(QRectF(0, 0, 400, 40), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, reading).size();
}

QRectF RulerOverlayView::labelRect(QPointF centre, QSizeF size, QSizeF bounds)
{
    const double w = size.width(), h = size.height();
    const double lx = std::min(std::max(8.0, centre.x() - w / 2), bounds.width() - w - 8);
    const double ly = std::min(std::max(8.0, centre.y() - h / 2), bounds.height() - h - 8);
    return QRectF(lx, ly, w, h);
}

void RulerOverlayView::drawReadingLabel(QPainter &p, const QString &reading, QPointF centre) const
{
    const QSizeF size = readingSize(reading);
    const QRectF text = labelRect(centre, size, m_model->sizePt());
    p.setPen(Qt::NoPen);
    p.setBrush(dark(Theme::background72));
    p.drawRoundedRect(text.adjusted(-5, -2.5, 5, 2.5), 4, 4);
    p.setFont(readingFont());
    p.setPen(dark(Theme::text));
    p.drawText(text, Qt::AlignCenter, reading);
}

void RulerOverlayView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (!m_model) {
        p.fillRect(rect(), Qt::black);
        return;
    }
    const RulerModel &m = *m_model;
    const QSizeF size = m.sizePt();
    p.drawImage(QRectF(QPointF(0, 0), size), m.freeze());
    p.setRenderHint(QPainter::Antialiasing);
    const QColor accent = dark(Theme::accent);

    if (m.dragStart() && m.dragEnd()) {
        const QPointF a = *m.dragStart(), b = *m.dragEnd();
        p.setPen(QPen(accent, 1.5));
        p.drawLine(a, b);
        p.setPen(Qt::NoPen);
        p.setBrush(accent);
        p.drawEllipse(QRectF(a - QPointF(3, 3), QSizeF(6, 6)));
        p.drawEllipse(QRectF(b - QPointF(3, 3), QSizeF(6, 6)));
        if (const auto reading = m.dragReading())
            drawReadingLabel(p, *reading, QPointF((a.x() + b.x()) / 2, (a.y() + b.y()) / 2 - 18));
    } else {
        if (const auto r = m.snappedRect()) {
            QPen pen(accent, 1);
            pen.setCapStyle(Qt::FlatCap);
            pen.setJoinStyle(Qt::MiterJoin);
            pen.setMiterLimit(10);
            p.setPen(pen);
            p.setBrush(Qt::NoBrush);
            p.drawRect(*r);
            if (const auto reading = m.snappedReading())
                drawReadingLabel(p, *reading, QPointF(r->center().x(), r->top() - 16));
        }
        if (const auto c = m.cursor()) {
            QColor faint = accent;
            faint.setAlphaF(0.35);
            p.setPen(QPen(faint, 1));
            p.drawLine(QPointF(0, c->y()), QPointF(size.width(), c->y()));
            p.drawLine(QPointF(c->x(), 0), QPointF(c->x(), size.height()));
        }
    }

    // The hint, centred, its bottom 60 pt above the display's bottom edge.
    const QFontMetricsF fm(hintFont());
    const QString hint = hintText();
    const QSizeF textSize(fm.horizontalAdvance(hint), fm.height());
    const QSizeF capsule(textSize.width() + 2 * 11.2, textSize.height() + 2 * 5.6);
    const QRectF plate(QPointF((size.width() - capsule.width()) / 2, size.height() - 60 - capsule.height()), capsule);
    p.setPen(Qt::NoPen);
    p.setBrush(dark(Theme::background72));
    p.drawRoundedRect(plate, capsule.height() / 2, capsule.height() / 2);
    p.setFont(hintFont());
    p.setPen(dark(Theme::text55));
    p.drawText(plate, Qt::AlignCenter, hint);
}

void RulerOverlayView::hoverAt(QPointF p)
{
    if (!m_model)
        return;
    if (m_model->dragCompleted()) {
        m_model->setDragStart(std::nullopt);
        m_model->setDragEnd(std::nullopt);
        m_model->setDragCompleted(false);
    }
    if (!m_model->dragStart())
        m_model->hover(p);
}

void RulerOverlayView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::RightButton) {
        event->accept();
        if (rightClickMonitor)
            rightClickMonitor();
        return;
    }
    if (event->button() == Qt::LeftButton) {
        m_press = event->position();
        m_dragging = false;
    }
}

void RulerOverlayView::mouseMoveEvent(QMouseEvent *event)
{
    const QPointF p = event->position();
    hoverAt(p);
    if (!m_model || !m_press || !(event->buttons() & Qt::LeftButton))
        return;
    if (!m_dragging) {
        const QPointF d = p - *m_press;
        if (std::hypot(d.x(), d.y()) < minimumDrag)
            return;
        m_dragging = true;
    }
    m_model->setDragStart(*m_press);
    m_model->setDragEnd(p);
    m_model->setSnappedRect(std::nullopt);
    m_model->setDragCompleted(false);
}

void RulerOverlayView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    if (m_dragging && m_model)
        m_model->setDragCompleted(true);
    m_press.reset();
    m_dragging = false;
}

void RulerOverlayView::keyPressEvent(QKeyEvent *event)
{
    if (keyMonitor && keyMonitor(event)) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}
