#include "ui/InlineTestResult.h"

#include "ui/Symbol.h"
#include "ui/SystemStyle.h"
#include "ui/TextLines.h"

#include <QPainter>
#include <QtMath>

namespace {
QFont calloutFont() { return SystemStyle::font(SystemStyle::TextStyle::callout); }
constexpr double kSymbolSize = 12; // the callout style's size
} // namespace

InlineTestResult::InlineTestResult(bool success, const QString &message, QWidget *parent)
    : QWidget(parent), m_message(message), m_success(success)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void InlineTestResult::setResult(bool success, const QString &message)
{
    m_success = success;
    m_message = message;
    updateGeometry();
    update();
}

double InlineTestResult::textWidth(int width) const
{
    return std::max(1.0, width - symbolBoxSize(kSymbolSize).width() - kSpacing);
}

QStringList InlineTestResult::shownLines(int width) const
{
    return TextLines::layout(m_message, calloutFont(), textWidth(width), kMaxLines).lines;
}

int InlineTestResult::heightForWidth(int width) const
{
    const TextLines lines = TextLines::layout(m_message, calloutFont(), textWidth(width), kMaxLines);
    return qCeil(std::max(lines.height(), symbolBoxSize(kSymbolSize).height()));
}

QSize InlineTestResult::sizeHint() const
{
    // As wide as the message in its own lines; a layout that offers less
    // wraps it through heightForWidth.
    const TextLines natural = TextLines::layout(m_message, calloutFont(), 0, kMaxLines);
    const int w = qCeil(symbolBoxSize(kSymbolSize).width() + kSpacing + natural.width) + 1;
    return QSize(w, heightForWidth(w));
}

QSize InlineTestResult::minimumSizeHint() const
{
    const int w = qCeil(symbolBoxSize(kSymbolSize).width() + kSpacing + 40);
    return QSize(w, heightForWidth(w));
}

void InlineTestResult::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Appearance appearance = effectiveAppearance(this);
    const TextLines lines = TextLines::layout(m_message, calloutFont(), textWidth(width()), kMaxLines);
    const QSizeF symbol = symbolBoxSize(kSymbolSize);
    const double rowH = std::max(lines.height(), symbol.height());
    const double top = (height() - rowH) / 2;
    drawSymbol(p, m_success ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("xmark.circle.fill"),
               QRectF(0, top + (rowH - symbol.height()) / 2, symbol.width(), symbol.height()),
               m_success ? SystemStyle::green(appearance) : SystemStyle::red(appearance), kSymbolSize);
    p.setFont(calloutFont());
    p.setPen(SystemStyle::foreground(SystemStyle::Foreground::secondary, appearance));
    const double x = symbol.width() + kSpacing;
    lines.paint(p, QRectF(x, top + (rowH - lines.height()) / 2, width() - x, lines.height()), Qt::AlignLeft);
}
