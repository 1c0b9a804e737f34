#include "editor/toolbar/QuickPickPanel.h"

#include "editor/toolbar/BarStyle.h"
#include "ui/Theme.h"

#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QPainter>

QuickPickPanel::QuickPickPanel(QWidget *parent) : QWidget(parent), m_column(new QVBoxLayout(this))
{
    setFixedWidth(kWidth);
    setAttribute(Qt::WA_StyledBackground, false);
    m_column->setContentsMargins(8, 8, 8, 8);
    m_column->setSpacing(3);
    auto *shadow = new QGraphicsDropShadowEffect(this);
    shadow->setColor(Theme::panelChrome.shadow.resolve(Appearance::dark));
    shadow->setBlurRadius(2 * Theme::panelChrome.shadowRadius);
    shadow->setOffset(0, Theme::panelChrome.shadowY);
    setGraphicsEffect(shadow);
}

void QuickPickPanel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    QColor fill = BarStyle::surface();
    fill.setAlphaF(0.97f);
    BarStyle::fillRounded(p, r, kRadius, fill);
    BarStyle::strokeInside(p, r, kRadius, Theme::panelChrome.border.resolve(Appearance::dark));
}

namespace {
class Divider : public QWidget {
public:
    explicit Divider(QWidget *parent) : QWidget(parent)
    {
        setFixedHeight(1 + 2 * 3);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(QRectF(0, 3, width(), 1), BarStyle::ink(0.16));
    }
};
} // namespace

QWidget *makeQuickPickDivider(QWidget *parent) { return new Divider(parent); }

QWidget *makeQuickPickHeading(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(BarStyle::font(10));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, BarStyle::ink(0.55));
    label->setPalette(palette);
    label->setContentsMargins(6, 0, 6, 0);
    label->setAccessibleName(text);
    return label;
}

void paintQuickPickRowBackground(QPainter &p, const QRectF &r, bool hovered)
{
    if (!hovered)
        return;
    QColor tint = BarStyle::accent();
    tint.setAlphaF(0.14f);
    BarStyle::fillRounded(p, r, 8, tint);
}
