#include "editor/AnnotationText.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QTextLayout>
#include <QTextOption>
#include <algorithm>

namespace AnnotationText {
namespace {

// Qt lays text out in a huge line badly (and overflows on infinite widths):
// "no wrapping" means a line this wide.
constexpr double kUnboundedWidth = 1.0e6;

// A paint device whose dpi is 72, so point sizes equal painter units.
QPaintDevice *referenceDevice()
{
    static QImage *device = [] {
        auto *img = new QImage(1, 1, QImage::Format_ARGB32_Premultiplied);
        const int dotsPerMeter = qRound(72.0 / 0.0254);
        img->setDotsPerMeterX(dotsPerMeter);
        img->setDotsPerMeterY(dotsPerMeter);
        return img;
    }();
    return device;
}

struct Laid {
    QTextLayout layout;
    QSizeF size;
};

// Line feeds become Qt's line separator so one layout holds every line.
QString layoutText(const QString &text)
{
    QString t = text;
    t.replace(QLatin1Char('\n'), QChar::LineSeparator);
    return t;
}

void layOut(Laid &laid, const QString &text, const QFont &font, std::optional<double> maxWidth)
{
    const double width = maxWidth && *maxWidth > 0 ? std::min(*maxWidth, kUnboundedWidth) : kUnboundedWidth;
    laid.layout.setText(layoutText(text));
    laid.layout.setFont(font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setUseDesignMetrics(true);
    laid.layout.setTextOption(option);
    laid.layout.setCacheEnabled(true);
    laid.layout.beginLayout();
    double y = 0;
    double widest = 0;
    for (;;) {
        QTextLine line = laid.layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
        widest = std::max(widest, line.naturalTextWidth());
    }
    laid.layout.endLayout();
    laid.size = QSizeF(std::min(widest, width), y);
}

} // namespace

QFont font(double size, bool medium)
{
    QFont f = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    f.setPointSizeF(std::max(size, 0.5));
    f.setWeight(medium ? QFont::Medium : QFont::Normal);
    // Hinting snaps glyphs to the device grid, which would make the same text
    // wrap differently on screen and in a 2x output.
    f.setHintingPreference(QFont::PreferNoHinting);
    // Resolve against the reference device once: every later use sees 72 dpi.
    return QFont(f, referenceDevice());
}

QSizeF measure(const QString &text, const QFont &f, std::optional<double> maxWidth)
{
    Laid laid{QTextLayout(QString(), f, referenceDevice()), {}};
    layOut(laid, text, f, maxWidth);
    return laid.size;
}

QSizeF naturalSize(const QString &text, const QFont &f) { return measure(text, f, std::nullopt); }

void draw(QPainter &painter, const QString &text, const QFont &f, const QPointF &topLeft,
          std::optional<double> maxWidth)
{
    Laid laid{QTextLayout(QString(), f, referenceDevice()), {}};
    layOut(laid, text, f, maxWidth);
    laid.layout.draw(&painter, topLeft);
}

double spaceHeight(const QFont &f) { return measure(QStringLiteral(" "), f, std::nullopt).height(); }

double lineWidth(const QString &line, const QFont &f)
{
    return measure(line.isEmpty() ? QStringLiteral(" ") : line, f, std::nullopt).width();
}

} // namespace AnnotationText
