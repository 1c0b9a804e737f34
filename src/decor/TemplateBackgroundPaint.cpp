#include "decor/TemplateBackgroundPaint.h"

#include "ui/HexColor.h"
#include "ui/Theme.h"

#include <QLinearGradient>
#include <QPainter>
#include <cstdlib>
#include <optional>

namespace {

// strtoul-like: leading white space, optional 0x, digits up to the first non-digit.
std::optional<unsigned long> lenientHex(const QString &text)
{
    QString rest = text;
    while (rest.startsWith(QLatin1Char('#')))
        rest.remove(0, 1);
    while (rest.endsWith(QLatin1Char('#')))
        rest.chop(1);
    if (rest.size() != 6)
        return std::nullopt;
    const QByteArray bytes = rest.toLatin1();
    const char *begin = bytes.constData();
    char *end = nullptr;
    const unsigned long v = std::strtoul(begin, &end, 16);
    if (end == begin)
        return std::nullopt;
    // strtoul accepts a sign too; a lone "0x" with no digits reads as 0 at "0".
    return v;
}

} // namespace

Appearance rendererAppearance()
{
    return forcedAppearanceFromEnvironment().value_or(systemAppearance());
}

QBrush templateBackgroundBrush(const TemplateBackground &background, const QRectF &rect, Appearance appearance)
{
    const QColor raised = Theme::surface.resolve(appearance);
    const QColor window = Theme::background.resolve(appearance);
    if (background.kind == TemplateBackground::Kind::solid)
        return QBrush(colorFromHex(background.hex).value_or(raised));
    QLinearGradient gradient(rect.topLeft(), rect.bottomRight());
    gradient.setSpread(QGradient::PadSpread);
    gradient.setColorAt(0, colorFromHex(background.fromHex).value_or(raised));
    gradient.setColorAt(1, colorFromHex(background.toHex).value_or(window));
    return QBrush(gradient);
}

void drawTemplateBackground(QPainter &p, const TemplateBackground &background, const QRectF &rect,
                            Appearance appearance)
{
    p.fillRect(rect, templateBackgroundBrush(background, rect, appearance));
}

bool isLight(const TemplateBackground &background)
{
    const QStringList colours = background.kind == TemplateBackground::Kind::solid
                                    ? QStringList{background.hex}
                                    : QStringList{background.fromHex, background.toHex};
    double sum = 0;
    int count = 0;
    for (const QString &c : colours) {
        const auto v = lenientHex(c);
        if (!v)
            continue;
        const double r = double((*v >> 16) & 0xFF) / 255;
        const double g = double((*v >> 8) & 0xFF) / 255;
        const double b = double(*v & 0xFF) / 255;
        sum += 0.299 * r + 0.587 * g + 0.114 * b;
        ++count;
    }
    return count > 0 && sum / count > 0.6;
}
