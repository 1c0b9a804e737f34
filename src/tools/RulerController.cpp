#include "tools/RulerController.h"

#include "core/Log.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QtMath>

namespace {

class RulerOverlay : public QWidget
{
public:
    RulerOverlay(const QImage &image, QScreen *screen)
        : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
                               | Qt::X11BypassWindowManagerHint),
          m_image(image)
    {
        setAttribute(Qt::WA_DeleteOnClose);
        setWindowTitle(QStringLiteral("屏幕测距"));
        setCursor(Qt::CrossCursor);
        setMouseTracking(true);
        setGeometry(screen->geometry());
        m_scale = screen->geometry().width() > 0 ? double(image.width()) / screen->geometry().width() : 1.0;
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.drawImage(rect(), m_image);
        p.setRenderHint(QPainter::Antialiasing);
        if (m_start == m_end)
            return;
        p.setPen(QPen(QColor(0xFF, 0x3B, 0x30), 2));
        p.drawLine(m_start, m_end);
        const QPointF d = QPointF(m_end - m_start) * m_scale;
        const double length = std::hypot(d.x(), d.y());
        const double angle = qRadiansToDegrees(std::atan2(-d.y(), d.x()));
        const QString label = QStringLiteral("%1 px  %2°").arg(qRound(length)).arg(angle, 0, 'f', 1);
        const QRect box = p.fontMetrics().boundingRect(label).adjusted(-6, -3, 6, 3).translated(m_end + QPoint(12, 24));
        p.fillRect(box, QColor(0, 0, 0, 200));
        p.setPen(Qt::white);
        p.drawText(box, Qt::AlignCenter, label);
    }
    void mousePressEvent(QMouseEvent *e) override
    {
        if (e->button() == Qt::RightButton) {
            close();
            return;
        }
        m_start = m_end = e->position().toPoint();
        update();
    }
    void mouseMoveEvent(QMouseEvent *e) override
    {
        if (e->buttons() & Qt::LeftButton) {
            m_end = e->position().toPoint();
            update();
        }
    }
    void keyPressEvent(QKeyEvent *e) override
    {
        if (e->key() == Qt::Key_Escape)
            close();
    }

private:
    QImage m_image;
    double m_scale = 1.0;
    QPoint m_start, m_end;
};

} // namespace

RulerController &RulerController::shared()
{
    static RulerController *instance = new RulerController;
    return *instance;
}

void RulerController::present(const QImage &image, QScreen *screen)
{
    if (!screen || image.isNull())
        return;
    if (m_window)
        m_window->close();
    auto *overlay = new RulerOverlay(image, screen);
    m_window = overlay;
    overlay->show();
    overlay->raise();
    overlay->activateWindow();
    overlay->grabKeyboard();
    qCInfo(lcCapture) << "Ruler presented on" << screen->name();
}
