#include "settings/TemplateCanvasPreview.h"

#include "settings/DecorPageParts.h"

#include "decor/TemplateRenderer.h"
#include "ui/CheckerboardView.h"
#include "ui/Shapes.h"
#include "ui/Theme.h"

#include <QEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

TemplateCanvasPreview::TemplateCanvasPreview(const TemplateModel &templ, QWidget *parent)
    : QWidget(parent), m_template(templ)
{
    setAccessibleName(QStringLiteral("模板预览"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void TemplateCanvasPreview::setTemplate(const TemplateModel &templ)
{
    if (templ == m_template)
        return;
    const QSize hintBefore = sizeHint();
    m_template = templ;
    m_stale = true;
    if (sizeHint() != hintBefore) // a relayout of the page costs more than the render
        updateGeometry();
    update();
}

void TemplateCanvasPreview::refresh()
{
    const QSize hintBefore = sizeHint();
    m_stale = true;
    if (sizeHint() != hintBefore)
        updateGeometry();
    update();
}

QImage TemplateCanvasPreview::placeholderCapture(double devicePixelRatio, Appearance appearance)
{
    const double r = devicePixelRatio > 0 && std::isfinite(devicePixelRatio) ? devicePixelRatio : 1.0;
    QImage image(int(std::round(kCaptureWidth * r)), int(std::round(kCaptureHeight * r)),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Theme::surfaceSunken.resolve(appearance));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(r, r);
    QColor bar = Theme::text55.resolve(appearance);
    bar.setAlphaF(bar.alphaF() * 0.35f);
    double y = 14;
    for (double width : {120.0, 180.0, 150.0}) {
        p.fillPath(capsule(QRectF(14, y, width, 6)), bar);
        y += 6 + 6;
    }
    p.end();
    return image;
}

void TemplateCanvasPreview::ensureRendered()
{
    const double ratio = devicePixelRatioF();
    if (!m_stale && ratio == m_renderedRatio)
        return;
    m_stale = false;
    m_renderedRatio = ratio;
    const auto out = renderTemplateImage(placeholderCapture(ratio, effectiveAppearance(this)), m_template, ratio);
    m_rendered = out ? *out : QImage();
    if (!m_rendered.isNull())
        m_rendered.setDevicePixelRatio(ratio);
}

const QImage &TemplateCanvasPreview::renderedImage()
{
    ensureRendered();
    return m_rendered;
}

QSizeF TemplateCanvasPreview::shownSize()
{
    ensureRendered();
    if (m_rendered.isNull())
        return {};
    const QSizeF natural = QSizeF(m_rendered.size()) / m_renderedRatio;
    return natural.width() > kMaxWidth ? natural.scaled(kMaxWidth, 1e9, Qt::KeepAspectRatio) : natural;
}

QRectF TemplateCanvasPreview::imageRect()
{
    const QSizeF size = shownSize();
    // Whole pixels, so an unscaled output lands pixel for pixel.
    const double x = std::floor((width() - size.width()) / 2);
    const double y = std::floor((height() - size.height()) / 2);
    return QRectF(QPointF(x, y), size);
}

QSize TemplateCanvasPreview::sizeHint() const
{
    auto *self = const_cast<TemplateCanvasPreview *>(this);
    const QSizeF size = self->shownSize();
    // The width the output may take at most, so the hint moves only with the height.
    return QSize(int(kMaxWidth + 2 * kInset), std::max(kMinHeight, int(std::ceil(size.height() + 2 * kInset))));
}

QSize TemplateCanvasPreview::minimumSizeHint() const
{
    return QSize(int(kMaxWidth / 2), sizeHint().height());
}

bool TemplateCanvasPreview::event(QEvent *event)
{
    // The stand-in capture follows the appearance.
    if (event->type() == appearanceChangeEventType() || event->type() == QEvent::PaletteChange) {
        m_stale = true;
        update();
    }
    return QWidget::event(event);
}

void TemplateCanvasPreview::paintEvent(QPaintEvent *)
{

    QPainter p(this);
    m_backdrop.draw(p, this);
    const QRectF target = imageRect();
    if (m_rendered.isNull())
        return;
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(target, m_rendered);
}
