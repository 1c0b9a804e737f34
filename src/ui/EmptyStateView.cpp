#include "ui/EmptyStateView.h"

#include "ui/Symbol.h"
#include "ui/SystemStyle.h"
#include "ui/TextLines.h"

#include <QPainter>
#include <QtMath>

namespace {
QFont subtitleFont() { return SystemStyle::font(SystemStyle::TextStyle::caption); }
} // namespace

EmptyStateView::EmptyStateView(const QString &systemImage, const QString &title,
                               const std::optional<QString> &subtitle, QWidget *parent)
    : QWidget(parent), m_systemImage(systemImage), m_title(title), m_subtitle(subtitle)
{
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int EmptyStateView::heightForWidth(int width) const
{
    double h = 2 * kPadding + symbolBoxSize(kSymbolSize).height();
    h += kSpacing + TextLines::layout(m_title, font(), width).height();
    if (m_subtitle)
        h += kSpacing + TextLines::layout(*m_subtitle, subtitleFont(), width).height();
    return qCeil(h);
}

QSize EmptyStateView::sizeHint() const
{
    double w = TextLines::layout(m_title, font(), 0).width;
    if (m_subtitle)
        w = std::max(w, TextLines::layout(*m_subtitle, subtitleFont(), 0).width);
    w = std::max(w, symbolBoxSize(kSymbolSize).width());
    return QSize(qCeil(w), heightForWidth(qCeil(w)));
}

void EmptyStateView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Appearance appearance = effectiveAppearance(this);
    // The content block is centred vertically in whatever height the view got.
    const double contentH = heightForWidth(width()) - 2 * kPadding;
    double y = std::max(kPadding, (height() - contentH) / 2);

    const QSizeF symbol = symbolBoxSize(kSymbolSize);
    drawSymbol(p, m_systemImage, QRectF((width() - symbol.width()) / 2, y, symbol.width(), symbol.height()),
               SystemStyle::foreground(SystemStyle::Foreground::tertiary, appearance), kSymbolSize);
    y += symbol.height() + kSpacing;

    const TextLines title = TextLines::layout(m_title, font(), width());
    p.setFont(font());
    p.setPen(SystemStyle::foreground(SystemStyle::Foreground::secondary, appearance));
    title.paint(p, QRectF(0, y, width(), title.height()), Qt::AlignHCenter);
    y += title.height();

    if (m_subtitle) {
        y += kSpacing;
        const TextLines sub = TextLines::layout(*m_subtitle, subtitleFont(), width());
        p.setFont(subtitleFont());
        p.setPen(SystemStyle::foreground(SystemStyle::Foreground::tertiary, appearance));
        sub.paint(p, QRectF(0, y, width(), sub.height()), Qt::AlignHCenter);
    }
}
