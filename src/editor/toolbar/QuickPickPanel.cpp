#include "editor/toolbar/QuickPickPanel.h"

#include "editor/toolbar/BarStyle.h"
#include "ui/ChromeBackground.h"
#include "ui/Theme.h"

#include <QLabel>
#include <QPainter>

namespace {
QMargins shadowRoom()
{
    QMargins m = chromeShadowMargins(Theme::panelChrome);
    m.setTop(0);
    return m;
}
} // namespace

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
