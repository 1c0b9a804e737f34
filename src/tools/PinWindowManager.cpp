#include "tools/PinWindowManager.h"

#include "core/Log.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QGuiApplication>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWidget>

namespace {

// A frameless always-on-top window showing one image. Drag to move; Esc or a
// double click closes it.
class PinPanel : public QWidget
{
public:
    explicit PinPanel(const QImage &image)
        : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool), m_image(image)
    {
        setAttribute(Qt::WA_DeleteOnClose);
        setWindowTitle(QStringLiteral("贴图"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(rect(), m_image);
    }
    void mousePressEvent(QMouseEvent *e) override
    {
        if (e->button() == Qt::LeftButton)
            m_dragOffset = e->globalPosition().toPoint() - frameGeometry().topLeft();
    }
    void mouseMoveEvent(QMouseEvent *e) override
    {
        if (e->buttons() & Qt::LeftButton)
            move(e->globalPosition().toPoint() - m_dragOffset);
    }
    void mouseDoubleClickEvent(QMouseEvent *) override { close(); }
    void keyPressEvent(QKeyEvent *e) override
    {
        if (e->key() == Qt::Key_Escape)
            close();
    }

private:
    QImage m_image;
    QPoint m_dragOffset;
};

QScreen *screenUnderMouse()
{
    QScreen *screen = QGuiApplication::screenAt(QCursor::pos());
    return screen ? screen : QGuiApplication::primaryScreen();
}

} // namespace

PinWindowManager &PinWindowManager::shared()
{
    static PinWindowManager *instance = new PinWindowManager;
    return *instance;
}

void PinWindowManager::pinFromClipboard()
{
    const QMimeData *mime = QGuiApplication::clipboard()->mimeData();
    QImage image;
    if (mime) {
        if (mime->hasFormat(QStringLiteral("image/png")))
            image.loadFromData(mime->data(QStringLiteral("image/png")), "PNG");
        if (image.isNull() && mime->hasFormat(QStringLiteral("image/tiff")))
            image.loadFromData(mime->data(QStringLiteral("image/tiff")), "TIFF");
        if (image.isNull() && mime->hasImage())
            image = qvariant_cast<QImage>(mime->imageData());
    }
    if (image.isNull()) {
        QApplication::beep();
        qCInfo(lcCapture) << "Pin from clipboard: no image available";
        return;
    }
    pin(image);
}

void PinWindowManager::pin(const QImage &image, std::optional<QRect> frame)
{
    auto *panel = new PinPanel(image);
    if (frame) {
        panel->setGeometry(*frame);
    } else {
        QScreen *screen = screenUnderMouse();
        const qreal scale = screen ? screen->devicePixelRatio() : 1.0;
        QRect rect(QPoint(), (QSizeF(image.size()) / scale).toSize());
        if (screen)
            rect.moveCenter(screen->geometry().center());
        panel->setGeometry(rect);
    }
    m_panels.removeAll(nullptr);
    m_panels.append(panel);
    panel->show();
    panel->raise();
    qCInfo(lcCapture) << "Pinned image" << image.size() << "at" << panel->geometry();
}

QList<QWidget *> PinWindowManager::panels() const
{
    QList<QWidget *> open;
    for (const auto &p : m_panels)
        if (p)
            open << p;
    return open;
}
