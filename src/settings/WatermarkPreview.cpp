#include "settings/WatermarkPreview.h"

#include "decor/TextVariables.h"
#include "decor/WatermarkRenderer.h"
#include "ui/CheckerboardView.h"
#include "ui/ChromeBackground.h"
#include "ui/Shapes.h"
#include "ui/SystemStyle.h"
#include "ui/Theme.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

WatermarkPreview::WatermarkPreview(const WatermarkModel &watermark, QWidget *parent)
    : QWidget(parent), m_watermark(watermark)
{
    setAccessibleName(QStringLiteral("水印预览"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(300);
}

void WatermarkPreview::setWatermark(const WatermarkModel &watermark)
{
    if (watermark == m_watermark)
        return;
    m_watermark = watermark;
    m_stale = true;
    update();
}

QRectF WatermarkPreview::windowRect() const
{
    return QRectF(rect()).adjusted(kInset, kInset, -kInset, -kInset);
}

QString WatermarkPreview::caption() const
{
    return QStringLiteral("仅供：") + expandTextVariables(QStringLiteral("{{用户名}} · {{日期}}"));
}

QImage WatermarkPreview::windowMockup(QSizeF size, double devicePixelRatio, Appearance appearance)
{
    const double r = devicePixelRatio > 0 && std::isfinite(devicePixelRatio) ? devicePixelRatio : 1.0;
    QImage image(std::max(1, int(std::round(size.width() * r))), std::max(1, int(std::round(size.height() * r))),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(r, r);
    const QRectF window(QPointF(0, 0), size);
    p.fillPath(continuousRoundedRect(window, kCorner), Theme::surface.resolve(appearance));
    const QColor fill = SystemStyle::quaternaryFill(appearance);
    double y = 20;
    for (double width : {220.0, 320.0, 260.0}) {
        p.fillPath(capsule(QRectF(20, y, width, 8)), fill);
        y += 8 + 10;
    }
    p.fillPath(continuousRoundedRect(QRectF(20, y, 320, 96), 6), fill);
    p.end();
    return image;
}

void WatermarkPreview::ensureRendered()
{
    const double ratio = devicePixelRatioF();
    const QSizeF size = windowRect().size();
    const QSize expected(int(std::round(size.width() * ratio)), int(std::round(size.height() * ratio)));
    if (!m_stale && m_rendered.size() == expected && m_rendered.devicePixelRatio() == ratio)
        return;
    m_stale = false;
    if (size.width() < 1 || size.height() < 1) {
        m_rendered = QImage();
        return;
    }
    const QImage mockup = windowMockup(size, ratio, effectiveAppearance(this));
    const auto out = renderWatermarkImage(mockup, m_watermark, ratio);
    m_rendered = out ? *out : mockup;
    m_rendered.setDevicePixelRatio(ratio);
}

const QImage &WatermarkPreview::renderedImage()
{
    ensureRendered();
    return m_rendered;
}

void WatermarkPreview::resizeEvent(QResizeEvent *event)
{
    m_stale = true;
    QWidget::resizeEvent(event);
}

bool WatermarkPreview::event(QEvent *event)
{
    if (event->type() == appearanceChangeEventType() || event->type() == QEvent::PaletteChange) {
        m_stale = true;
        update();
    }
    return QWidget::event(event);
}

void WatermarkPreview::paintEvent(QPaintEvent *)
{
    const Appearance appearance = effectiveAppearance(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    m_backdrop.draw(p, this);

    const QRectF window = windowRect();
    if (window.width() < 1 || window.height() < 1)
        return;
    const ChromeStyle shadow{ThemeColor(0x00000000u), ThemeColor(qRgba(0, 0, 0, 46)), 10, 4};
    paintChromeShadow(p, window, kCorner, shadow, appearance);
    ensureRendered();
    p.save();
    p.setClipPath(continuousRoundedRect(window, kCorner), Qt::IntersectClip);
    p.drawImage(window.topLeft(), m_rendered);
    p.restore();

    // The caption plate, bottom-trailing, 12 points in.
    const QFont font = SystemStyle::font(SystemStyle::TextStyle::caption2);
    const QFontMetricsF metrics(font);
    const QString text = caption();
    const QSizeF plate(metrics.horizontalAdvance(text) + 14, metrics.height() + 6);
    const QRectF plateRect(window.right() - 12 - plate.width(), window.bottom() - 12 - plate.height(), plate.width(),
                           plate.height());
    p.fillPath(continuousRoundedRect(plateRect, 5), Theme::background72.resolve(appearance));
    p.setFont(font);
    p.setPen(SystemStyle::foreground(SystemStyle::Foreground::secondary, appearance));
    p.drawText(plateRect, Qt::AlignCenter, text);
}
