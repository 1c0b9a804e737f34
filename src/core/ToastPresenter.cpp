#include "ToastPresenter.h"

#include <QAccessible>
#include <QFontMetricsF>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QScreen>
#include <QThread>
#include <QTimer>

#include "SymbolIcon.h"
#include "platform/X11Desktop.h"

namespace {

// The toast is always drawn in the dark palette.
const QColor surfaceColor(0x23, 0x25, 0x32);
const QColor accentColor(0x91, 0x84, 0xD9);
const QColor dangerColor(0xE0, 0x5A, 0x5A);
const QColor textColor(0xE9, 0xE9, 0xED);
const QColor panelBorderColor(0x93, 0x97, 0xAB);

constexpr qreal fontPixelSize = 13;
// The symbol is set like the text beside it: a 13-point glyph.
constexpr qreal symbolSize = 13;
constexpr qreal swatchSize = 16;
constexpr qreal spacing = 5.6;
constexpr qreal padV = 8.4;
constexpr qreal padH = 11.2;
constexpr qreal outlineRadius = 12;
constexpr int shadowMargin = 40;
constexpr qreal shadowBlur = 20;
constexpr qreal shadowOffsetY = 16;

QFont toastFont()
{
    QFont f;
    f.setPixelSize(int(fontPixelSize));
    f.setWeight(QFont::Normal);
    return f;
}

// Draws one toast: symbol or swatch, then the message, in a capsule.
class ToastView : public QWidget {
public:
    ToastView(QString text, QString icon, std::optional<QColor> swatch, bool translucent)
        : m_text(std::move(text)), m_icon(std::move(icon)), m_swatch(swatch), m_translucent(translucent)
    {
        const QFontMetricsF fm(toastFont());
        const QStringList lines = m_text.split(QLatin1Char('\n'));
        qreal textWidth = 0;
        for (const QString &line : lines)
            textWidth = qMax(textWidth, fm.horizontalAdvance(line));
        m_textSize = QSizeF(textWidth, fm.lineSpacing() * lines.size());
        const qreal leading = m_swatch ? swatchSize : symbolSize;
        const qreal rowH = qMax(leading, m_textSize.height());
        m_capsule = QSize(qCeil(padH + leading + spacing + m_textSize.width() + padH), qCeil(padV + rowH + padV));
        m_margin = m_translucent ? shadowMargin : 0;
    }

    QSize capsuleSize() const { return m_capsule; }
    int margin() const { return m_margin; }
    QSize sizeHint() const override { return m_capsule + QSize(2 * m_margin, 2 * m_margin); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF capsule(m_margin, m_margin, m_capsule.width(), m_capsule.height());
        const qreal radius = capsule.height() / 2;
        QPainterPath shape;
        shape.addRoundedRect(capsule, radius, radius);

        if (m_translucent && ToastPresenter::shared().paintShadow) {
            // The floating-panel chrome: its shadow follows the 12-point
            // rounded outline, not the capsule.
            ToastPresenter::shared().paintShadow(p, capsule, outlineRadius);
            QColor fill = surfaceColor;
            fill.setAlphaF(0.97);
            p.setBrush(fill);
        } else if (m_translucent) {
            // A soft shadow below the capsule, built from widening, fading layers.
            p.setPen(Qt::NoPen);
            const int steps = 10;
            for (int i = steps; i >= 1; --i) {
                const qreal grow = shadowBlur * i / steps;
                QPainterPath layer;
                layer.addRoundedRect(capsule.translated(0, shadowOffsetY).adjusted(-grow / 2, -grow / 2, grow / 2, grow / 2),
                                     radius + grow / 2, radius + grow / 2);
                p.setBrush(QColor(0, 0, 0, int(0.65 * 255 / (steps * 1.6))));
                p.drawPath(layer);
            }
            QColor fill = surfaceColor;
            fill.setAlphaF(0.97);
            p.setBrush(fill);
        } else {
            // Opaque and cut to the capsule by its window shape: the edge
            // pixels the shape keeps must blend into the capsule's own
            // colour, not into the window's grey background.
            p.fillRect(rect(), surfaceColor);
            p.setBrush(surfaceColor);
        }
        p.setPen(Qt::NoPen);
        p.drawPath(shape);

        // The outline keeps a 12 px corner radius whatever the height, and
        // lies over the capsule unclipped: its corners stand out a little
        // past the capsule's round ends, as the panels' frames do.
        p.setPen(QPen(panelBorderColor, 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(capsule.adjusted(0.5, 0.5, -0.5, -0.5), outlineRadius, outlineRadius);

        const qreal leading = m_swatch ? swatchSize : symbolSize;
        const qreal centreY = capsule.center().y();
        const QRectF leadRect(capsule.left() + padH, centreY - leading / 2, leading, leading);
        if (m_swatch) {
            p.setPen(Qt::NoPen);
            p.setBrush(*m_swatch);
            p.drawRoundedRect(leadRect, 5, 5);
            QColor hairline = textColor;
            hairline.setAlphaF(0.16);
            p.setPen(QPen(hairline, 1));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(leadRect.adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
        } else {
            SymbolIcon::paint(p, leadRect, m_icon, ToastPresenter::isErrorIcon(m_icon) ? dangerColor : accentColor);
        }
        p.setFont(toastFont());
        p.setPen(textColor);
        const QRectF textRect(leadRect.right() + spacing, centreY - m_textSize.height() / 2, m_textSize.width() + 1,
                              m_textSize.height());
        p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, m_text);
    }

private:
    QString m_text;
    QString m_icon;
    std::optional<QColor> m_swatch;
    bool m_translucent;
    QSizeF m_textSize;
    QSize m_capsule;
    int m_margin = 0;
};

} // namespace

ToastPresenter &ToastPresenter::shared()
{
    static ToastPresenter *presenter = [] {
        auto *p = new ToastPresenter; // lives for the process
        // First asked for on a worker, it must still live on the GUI thread,
        // where show() does its work.
        if (QCoreApplication::instance())
            p->moveToThread(QCoreApplication::instance()->thread());
        return p;
    }();
    return *presenter;
}

const QSet<QString> &ToastPresenter::errorIcons()
{
    static const QSet<QString> icons{QStringLiteral("xmark.circle"), QStringLiteral("exclamationmark.triangle.fill")};
    return icons;
}

int ToastPresenter::displayDurationMs(const QString &icon)
{
    return isErrorIcon(icon) ? 3400 : 1600;
}

QScreen *ToastPresenter::screenUnderMouse()
{
    return X11Desktop::screenUnderMouse();
}

int ToastPresenter::marginForCurrentDesktop()
{
    return X11Desktop::compositorActive() ? shadowMargin : 0;
}

QRect ToastPresenter::placement(const QSize &capsuleSize, int margin, QScreen *screen)
{
    const QSize windowSize = capsuleSize + QSize(2 * margin, 2 * margin);
    if (!screen)
        return QRect(QPoint(0, 0), windowSize);
    const QRect frame = screen->geometry();
    const int x = frame.x() + frame.width() / 2 - windowSize.width() / 2;
    const int capsuleBottom = frame.y() + frame.height() - 160;
    const int y = capsuleBottom + margin - windowSize.height();
    return QRect(QPoint(x, y), windowSize);
}

void ToastPresenter::show(const QString &text, const QString &icon, std::optional<QColor> swatch)
{
    // Windows and timers belong to the GUI thread. A caller on a worker (the
    // keyring queue telling that a secret lasts only until logout) hands the
    // request over instead of building a widget its thread cannot own.
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(
            this, [this, text, icon, swatch] { show(text, icon, swatch); }, Qt::QueuedConnection);
        return;
    }
    if (m_dismissTimer) {
        m_dismissTimer->stop();
        m_dismissTimer->deleteLater();
    }
    if (m_window) {
        m_window->hide();
        m_window->deleteLater();
    }

    const bool translucent = marginForCurrentDesktop() > 0;
    auto *view = new ToastView(text, icon, swatch, translucent);
    // The message as window name: window managers, accessibility tools and
    // the end-to-end tests can tell which toast is up.
    view->setWindowTitle(text);
    view->setAccessibleName(text);
    X11Desktop::makeToastWindow(view);
    if (translucent) {
        view->setAttribute(Qt::WA_TranslucentBackground);
    } else {
        // No compositor: an opaque window shaped to the capsule.
        const QSize capsule = view->capsuleSize();
        QPainterPath shape;
        shape.addRoundedRect(QRectF(QPointF(0, 0), capsule), capsule.height() / 2.0, capsule.height() / 2.0);
        view->setMask(QRegion(shape.toFillPolygon().toPolygon()));
    }
    view->setGeometry(placement(view->capsuleSize(), view->margin(), screenUnderMouse()));
    view->show();
    m_window = view;
    // A toast never takes the focus, so a screen reader would not notice it:
    // raise it as an alert, read at once.
    if (QAccessible::isActive()) {
        QAccessibleEvent alert(view, QAccessible::Alert);
        QAccessible::updateAccessibility(&alert);
    }

    auto *timer = new QTimer(this);
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    connect(timer, &QTimer::timeout, this, [this, timer] {
        if (timer == m_dismissTimer)
            dismiss();
    });
    timer->start(displayDurationMs(icon));
    m_dismissTimer = timer;
    emit shown(text, icon);
}

void ToastPresenter::dismiss()
{
    if (m_dismissTimer) {
        m_dismissTimer->deleteLater();
        m_dismissTimer = nullptr;
    }
    if (m_window) {
        m_window->hide();
        m_window->deleteLater();
        m_window = nullptr;
    }
    emit dismissed();
}
