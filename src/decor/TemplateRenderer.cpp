#include "decor/TemplateRenderer.h"

#include "core/SymbolIcon.h"
#include "decor/DecorText.h"
#include "decor/LogoImage.h"
#include "decor/TemplateBackgroundPaint.h"
#include "decor/TextVariables.h"
#include "ui/ChromeBackground.h"
#include "ui/HexColor.h"
#include "ui/Theme.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace {

// The numbers of a template as the renderer uses them: every length of the
// file clamped to a sane range and multiplied by the scale.
struct TemplateMetrics
{
    double scale = 1;
    double padding = 0;       // output pixels
    double cornerRadius = 0;  // output pixels, before fitting to the capture
    double borderWidth = 0;   // output pixels
    double shadowBlur = 0;    // output pixels (half the stored radius)
    double shadowOpacity = 0; // 0...1
    double shadowOffsetY = 0; // output pixels, downwards
};

// Fixed text colours of the frame, the same in both appearances.
const QColor darkText = QColor(0x16, 0x18, 0x26);
const QColor lightText = QColor(0xE9, 0xE9, 0xED);

// Larger outputs are refused rather than attempted (about 1.1 GB of pixels).
// No limit per side: a scrolling capture may be tens of thousands of rows
// tall, and the raster painter draws that far.
constexpr double maxOutputPixels = 268435456.0;

double clampFinite(double v, double lo, double hi) { return std::isfinite(v) ? std::clamp(v, lo, hi) : lo; }

QString footerText(const QStringList &fields)
{
    QStringList parts;
    for (const QString &name : fields) {
        const QString placeholder = QStringLiteral("{{") + name + QStringLiteral("}}");
        const QString value = expandTextVariables(placeholder);
        if (value != placeholder)
            parts << value;
    }
    return parts.join(QStringLiteral(" · "));
}

// Everything laid out for one render; the sizes follow the stored template.
struct FrameLayout
{
    double W = 0, H = 0;
    double logo = 0, logoGap = 0, textWidth = 1;
    double headerHeight = 0, blockHeight = 0, titleHeight = 0, bottomHeight = 0, gap = 0;
    double width = 0, height = 0;
    QColor text, secondary;
    std::optional<DecorText> title, subtitle, footer, mark;
    double markWidth = 0;
};

FrameLayout layOut(const TemplateModel &t, const TemplateMetrics &m, double W, double H)
{
    const double s = m.scale;
    FrameLayout f;
    f.W = W;
    f.H = H;
    f.gap = 8.4 * s;
    const double pad = m.padding;
    if (!t.showsChrome) {
        f.width = 2 * pad + W;
        f.height = 2 * pad + H;
        return f;
    }
    const bool dark = t.textStyle == TemplateTextStyle::dark
                      || (t.textStyle == TemplateTextStyle::automatic && isLight(t.background));
    f.text = dark ? darkText : lightText;
    f.secondary = f.text;
    f.secondary.setAlphaF(0.55f);
    const QFont titleFont = decorFont(13 * s, QFont::Medium);
    const QFont smallFont = decorFont(10 * s, QFont::Normal);

    f.logo = 26 * s;
    f.logoGap = 5.6 * s;
    f.textWidth = std::max(1.0, W - f.logo - f.logoGap);
    f.title.emplace(expandTextVariables(t.title.value_or(t.name)), titleFont, f.textWidth);
    f.titleHeight = std::ceil(f.title->height());
    f.blockHeight = f.titleHeight;
    if (t.subtitle) {
        f.subtitle.emplace(expandTextVariables(*t.subtitle), smallFont, f.textWidth);
        f.blockHeight += 2.8 * s + std::ceil(f.subtitle->height());
    }
    f.headerHeight = std::max(f.logo, f.blockHeight);
    const double wrap = std::max(1.0, W);
    f.footer.emplace(footerText(t.enabledFields), smallFont, wrap);
    f.mark.emplace(QStringLiteral("© 原创作品"), smallFont, wrap);
    f.markWidth = std::ceil(f.mark->naturalWidth());
    f.bottomHeight = std::max(std::ceil(f.footer->height()), std::ceil(f.mark->height()));
    f.width = 2 * pad + W;
    f.height = pad + f.headerHeight + f.gap + H + f.gap + f.bottomHeight + pad;
    return f;
}

// Nothing when the scale is not a finite number above zero.
std::optional<TemplateMetrics> templateMetrics(const TemplateModel &t, double scale)
{
    if (!std::isfinite(scale) || scale <= 0)
        return std::nullopt;
    TemplateMetrics m;
    m.scale = scale;
    m.padding = clampFinite(t.padding, 0, 1000) * scale;
    m.cornerRadius = (t.border ? clampFinite(t.border->cornerRadius, 0, 1e6) : 8.0) * scale;
    m.borderWidth = t.border ? clampFinite(t.border->width, 0, 100) * scale : 0;
    if (t.shadow) {
        m.shadowBlur = clampFinite(t.shadow->radius, 0, 200) * scale * 0.5;
        m.shadowOpacity = clampFinite(t.shadow->opacity, 0, 1);
        // Not a stored limit: it only keeps the shadow's position a real number.
        m.shadowOffsetY = clampFinite(t.shadow->offsetY, -10000, 10000) * scale;
    }
    return m;
}

} // namespace

void drawTemplateLogo(QPainter &p, const TemplateModel &templ, const QRectF &square, double scale)
{
    QPainterPath path;
    path.addRoundedRect(square, 4 * scale, 4 * scale);
    const std::optional<QImage> logo = templ.logoPath ? loadLogoImage(*templ.logoPath) : std::nullopt;
    p.save();
    if (logo) {
        // Cover the square, keep the proportions, crop what overhangs.
        const QSizeF fitted = QSizeF(logo->size()).scaled(square.size(), Qt::KeepAspectRatioByExpanding);
        const QRectF target(square.center().x() - fitted.width() / 2, square.center().y() - fitted.height() / 2,
                            fitted.width(), fitted.height());
        p.setClipPath(path, Qt::IntersectClip);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(target, *logo);
    } else {
        QColor accent = Theme::accent.resolve(rendererAppearance());
        QColor tint = accent;
        tint.setAlphaF(0.2f);
        p.fillPath(path, tint);
        const double side = 13 * scale;
        SymbolIcon::paint(p, QRectF(square.center().x() - side / 2, square.center().y() - side / 2, side, side),
                          QStringLiteral("scissors"), accent);
    }
    p.restore();
}

std::optional<QImage> renderTemplateImage(const QImage &image, const TemplateModel &t, double scale)
{
    const auto metrics = templateMetrics(t, scale);
    if (!metrics || image.isNull())
        return std::nullopt;
    const TemplateMetrics &m = *metrics;
    const double s = m.scale;
    const double W = image.width();
    const double H = image.height();
    const FrameLayout f = layOut(t, m, W, H);
    const double outW = std::round(f.width);
    const double outH = std::round(f.height);
    if (!(outW >= 1 && outH >= 1) || outW * outH > maxOutputPixels)
        return std::nullopt;
    QImage out(int(outW), int(outH), QImage::Format_ARGB32_Premultiplied);
    if (out.isNull())
        return std::nullopt;

    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const Appearance appearance = rendererAppearance();
    // The paint spans the unrounded frame, but it covers every pixel of the
    // bitmap: a half-covered last row would otherwise keep uninitialised memory.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(out.rect(), templateBackgroundBrush(t.background, QRectF(0, 0, f.width, f.height), appearance));
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.setRenderHint(QPainter::Antialiasing, true);

    const double pad = m.padding;
    double top = pad;
    if (t.showsChrome) {
        const double textX = pad + f.logo + f.logoGap;
        drawTemplateLogo(p, t, QRectF(pad, pad + (f.headerHeight - f.logo) / 2, f.logo, f.logo), s);
        const double titleY = pad + (f.headerHeight - f.blockHeight) / 2;
        f.title->draw(p, QPointF(textX, titleY), f.text);
        if (f.subtitle)
            f.subtitle->draw(p, QPointF(textX, titleY + f.titleHeight + 2.8 * s), f.secondary);
        top = pad + f.headerHeight + f.gap;
    }

    const QRectF capture(pad, top, W, H);
    // A radius beyond half the shorter side would not be a rounded rectangle any more.
    const double radius = std::min(m.cornerRadius, std::min(W, H) / 2);
    QPainterPath shape;
    shape.addRoundedRect(capture, radius, radius);

    if (t.shadow) {
        const ChromeStyle style{ThemeColor(0x00000000u), ThemeColor(qRgba(0, 0, 0, qRound(m.shadowOpacity * 255))),
                                m.shadowBlur, m.shadowOffsetY};
        paintChromeShadow(p, capture, radius, style, appearance);
        // Under the capture: transparent capture pixels show black, as a shadow caster would.
        p.fillPath(shape, Qt::black);
    }
    p.save();
    p.setClipPath(shape);
    p.drawImage(capture, image);
    p.restore();

    if (t.border && m.borderWidth > 0) {
        if (const auto colour = colorFromHex(t.border->colorHex)) {
            p.setPen(QPen(*colour, m.borderWidth));
            p.setBrush(Qt::NoBrush);
            p.drawPath(shape);
        }
    }

    if (t.showsChrome) {
        const double footerTop = top + H + f.gap;
        f.footer->draw(p, QPointF(pad, footerTop), f.secondary);
        f.mark->draw(p, QPointF(pad + W - f.markWidth, footerTop), f.secondary);
    }
    p.end();
    return out;
}
