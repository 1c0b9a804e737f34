#include "editor/toolbar/QuickPickPanel.h"

#include "editor/toolbar/BarStyle.h"
#include "ui/ChromeBackground.h"
#include "ui/Theme.h"

#include <QLabel>
#include <QWidgetItem>
#include <algorithm>
#include <QPainter>

QMargins QuickPickPanel::shadowRoom() { return chromeShadowMargins(Theme::panelChrome); }

namespace {
class ReachingUpItem : public QWidgetItem {
public:
    ReachingUpItem(QWidget *widget, int above) : QWidgetItem(widget), m_above(above) {}
    QSize sizeHint() const override { return lessAbove(QWidgetItem::sizeHint()); }
    QSize minimumSize() const override { return lessAbove(QWidgetItem::minimumSize()); }
    QSize maximumSize() const override { return lessAbove(QWidgetItem::maximumSize()); }
    int heightForWidth(int width) const override
    {
        const int h = QWidgetItem::heightForWidth(width);
        return h < 0 ? h : std::max(0, h - m_above);
    }
    void setGeometry(const QRect &rect) override { QWidgetItem::setGeometry(rect.adjusted(0, -m_above, 0, 0)); }
    QRect geometry() const override { return QWidgetItem::geometry().adjusted(0, m_above, 0, 0); }

private:
    QSize lessAbove(QSize size) const
    {
        if (size.height() < QWIDGETSIZE_MAX)
            size.setHeight(std::max(0, size.height() - m_above));
        return size;
    }
    int m_above;
};
} // namespace

QLayoutItem *quickPickLayoutItem(QuickPickPanel *panel)
{
    auto *item = new ReachingUpItem(panel, QuickPickPanel::shadowRoom().top());
    item->setAlignment(Qt::AlignHCenter);
    return item;
}

QuickPickPanel::QuickPickPanel(QWidget *parent) : QWidget(parent), m_column(new QVBoxLayout(this))
{
    const QMargins room = shadowRoom();
    setFixedWidth(kWidth + room.left() + room.right());
    m_column->setContentsMargins(room + QMargins(8, 8, 8, 8));
    m_column->setSpacing(3);
}

QRect QuickPickPanel::cardRect() const { return rect().marginsRemoved(shadowRoom()); }

void QuickPickPanel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = cardRect();
    paintChromeShadow(p, r, kRadius, Theme::panelChrome, Appearance::dark);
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

QuickPickRow::QuickPickRow(int height, const QString &accessibleName, std::function<void()> action, QWidget *parent)
    : QAbstractButton(parent), m_height(height)
{
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(accessibleName);
    connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] {
        if (action)
            action();
    });
}

QSize QuickPickRow::sizeHint() const { return QSize(QuickPickPanel::kWidth - 16, m_height); }

void QuickPickRow::enterEvent(QEnterEvent *)
{
    m_hovered = true;
    update();
}

void QuickPickRow::leaveEvent(QEvent *)
{
    m_hovered = false;
    update();
}
