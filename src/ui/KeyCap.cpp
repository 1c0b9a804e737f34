#include "ui/KeyCap.h"

#include "ui/PaintedAccessible.h"
#include "ui/Shapes.h"
#include "ui/SystemStyle.h"
#include "ui/Theme.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QtMath>

namespace {
constexpr double kInsetH = 6;
constexpr double kRadius = 5;
} // namespace

KeyCap::KeyCap(const QString &label, QWidget *parent) : QWidget(parent), m_label(label)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    PaintedAccessibleSpec a11y;
    a11y.role = QAccessible::StaticText;
    a11y.name = [this] { return m_label; };
    setPaintedAccessible(this, std::move(a11y));
}

void KeyCap::setLabel(const QString &label)
{
    m_label = label;
    updateGeometry();
    update();
}

QFont KeyCap::capFont()
{
    // No rounded system design on this desktop: the plain system font.
    return Theme::font(11, Theme::weightMedium);
}

QSize KeyCap::sizeHint() const
{
    const QFontMetricsF fm(capFont());
    const int w = qCeil(fm.horizontalAdvance(m_label) + 2 * kInsetH);
    return QSize(std::max(kMinWidth, w), std::max(kMinHeight, qCeil(fm.height())));
}

void KeyCap::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Appearance appearance = effectiveAppearance(this);
    const QRectF r = rect();
    QColor fill = SystemStyle::quaternaryFill(appearance);
    fill.setAlphaF(fill.alphaF() * 0.6f);
    p.fillPath(continuousRoundedRect(r, kRadius), fill);
    strokeInside(p, r, kRadius, SystemStyle::separator(appearance));
    p.setFont(capFont());
    p.setPen(SystemStyle::foreground(SystemStyle::Foreground::primary, appearance));
    p.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, m_label);
}

KeyCapGroup::KeyCapGroup(const QStringList &keys, QWidget *parent) : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(kSpacing);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The shortcut read as one name ("Ctrl + Shift + A"), the caps inside it.
    PaintedAccessibleSpec a11y;
    a11y.role = QAccessible::Grouping;
    a11y.name = [this] { return m_keys.join(QStringLiteral(" + ")); };
    setPaintedAccessible(this, std::move(a11y));
    setKeys(keys);
}

void KeyCapGroup::setKeys(const QStringList &keys)
{
    m_keys = keys;
    qDeleteAll(caps());
    for (const QString &key : keys)
        layout()->addWidget(new KeyCap(key, this));
    for (int i = 0; i < layout()->count(); ++i)
        layout()->itemAt(i)->setAlignment(Qt::AlignVCenter);
    updateGeometry();
}

QList<KeyCap *> KeyCapGroup::caps() const
{
    return findChildren<KeyCap *>(QString(), Qt::FindDirectChildrenOnly);
}
