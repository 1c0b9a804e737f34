#include "ui/PaintedAccessible.h"

#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QPointer>
#include <QWidget>
#include <algorithm>
#include <memory>
#include <unordered_map>

namespace {

// The descriptions, by widget. Kept beside the widgets rather than as child
// objects, so no control sees an extra child; an entry goes with its widget.
std::unordered_map<const QObject *, std::shared_ptr<const PaintedAccessibleSpec>> &specs()
{
    static std::unordered_map<const QObject *, std::shared_ptr<const PaintedAccessibleSpec>> map;
    return map;
}

std::shared_ptr<const PaintedAccessibleSpec> specOf(const QObject *object)
{
    const auto it = object ? specs().find(object) : specs().end();
    return it == specs().end() ? nullptr : it->second;
}

QList<PaintedAccessibleItem> itemsOf(const QWidget *widget)
{
    const auto spec = specOf(widget);
    return spec && spec->items ? spec->items() : QList<PaintedAccessibleItem>{};
}

// One painted part; it lives as long as its control's interface.
class PaintedItemAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    PaintedItemAccessible(QWidget *widget, int index) : m_widget(widget), m_index(index) {}

    bool isValid() const override { return m_widget && m_index < itemsOf(m_widget).size(); }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_widget ? m_widget->window()->windowHandle() : nullptr; }
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(m_widget.data()); }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override { return t == QAccessible::Name ? item().name : QString(); }
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override
    {
        if (!m_widget)
            return {};
        const QRect r = item().rect;
        return QRect(m_widget->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::Role role() const override { return item().role; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        const PaintedAccessibleItem it = item();
        if (!m_widget || !m_widget->isVisible())
            s.invisible = true;
        if (m_widget && !m_widget->isEnabled())
            s.disabled = true;
        if (it.checked) {
            s.checkable = true;
            s.checked = *it.checked;
        }
        s.selectable = it.role == QAccessible::ListItem || it.role == QAccessible::PageTab;
        s.selected = it.selected;
        return s;
    }
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this) : nullptr;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString &name) override
    {
        const auto spec = specOf(m_widget);
        if (name == pressAction() && spec && spec->pressItem && isValid() && m_widget->isEnabled())
            spec->pressItem(m_index);
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    PaintedAccessibleItem item() const { return itemsOf(m_widget).value(m_index); }
    QPointer<QWidget> m_widget;
    int m_index;
};

class PaintedWidgetAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    PaintedWidgetAccessible(QWidget *widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}
    ~PaintedWidgetAccessible() override
    {
        for (QAccessible::Id id : std::as_const(m_itemIds))
            QAccessible::deleteAccessibleInterface(id);
    }

    QString text(QAccessible::Text t) const override
    {
        const auto s = spec();
        switch (t) {
        case QAccessible::Name: {
            if (!widget()->accessibleName().isEmpty())
                return widget()->accessibleName();
            if (s && s->name)
                if (const QString n = s->name(); !n.isEmpty())
                    return n;
            return widget()->toolTip();
        }
        case QAccessible::Description: {
            if (!widget()->accessibleDescription().isEmpty())
                return widget()->accessibleDescription();
            const QString tip = widget()->toolTip();
            return tip == text(QAccessible::Name) ? QString() : tip;
        }
        case QAccessible::Value:
            if (s && s->valueText)
                return s->valueText();
            if (s && s->range && s->range->value)
                return QString::number(s->range->value());
            return {};
        default:
            return QAccessibleWidget::text(t);
        }
    }

    QAccessible::State state() const override
    {
        QAccessible::State st = QAccessibleWidget::state();
        if (const std::optional<bool> on = checked()) {
            st.checkable = true;
            st.checked = *on;
        }
        return st;
    }

    int childCount() const override
    {
        const auto s = spec();
        return s && s->items ? int(s->items().size()) : QAccessibleWidget::childCount();
    }
    QAccessibleInterface *child(int index) const override
    {
        const auto s = spec();
        if (!s || !s->items)
            return QAccessibleWidget::child(index);
        if (index < 0 || index >= childCount())
            return nullptr;
        while (m_itemIds.size() <= index)
            m_itemIds << QAccessible::registerAccessibleInterface(
                new PaintedItemAccessible(widget(), int(m_itemIds.size())));
        return QAccessible::accessibleInterface(m_itemIds.at(index));
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        const auto s = spec();
        if (!s || !s->items)
            return QAccessibleWidget::indexOfChild(child);
        for (int i = 0; i < m_itemIds.size(); ++i)
            if (QAccessible::accessibleInterface(m_itemIds.at(i)) == child)
                return i < childCount() ? i : -1;
        return -1;
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        const auto s = spec();
        if (!s || !s->items)
            return QAccessibleWidget::childAt(x, y);
        for (int i = 0; i < childCount(); ++i)
            if (QAccessibleInterface *c = child(i); c && c->rect().contains(x, y))
                return c;
        return nullptr;
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ValueInterface) {
            const auto s = spec();
            return s && s->range ? static_cast<QAccessibleValueInterface *>(this) : nullptr;
        }
        return QAccessibleWidget::interface_cast(type);
    }

    QStringList actionNames() const override
    {
        QStringList names;
        if (const auto s = spec(); s && s->press)
            names << (checked() ? toggleAction() : pressAction());
        return names + QAccessibleWidget::actionNames();
    }
    void doAction(const QString &name) override
    {
        const auto s = spec();
        if (s && s->press && (name == pressAction() || name == toggleAction())) {
            if (widget()->isEnabled())
                s->press();
            return;
        }
        QAccessibleWidget::doAction(name);
    }

    QVariant currentValue() const override
    {
        const auto s = spec();
        return s && s->range && s->range->value ? QVariant(s->range->value()) : QVariant();
    }
    void setCurrentValue(const QVariant &value) override
    {
        const auto s = spec();
        if (s && s->range && s->range->setValue && widget()->isEnabled())
            s->range->setValue(std::clamp(value.toDouble(), s->range->minimum(), s->range->maximum()));
    }
    QVariant maximumValue() const override { return spec() && spec()->range ? spec()->range->maximum() : QVariant(); }
    QVariant minimumValue() const override { return spec() && spec()->range ? spec()->range->minimum() : QVariant(); }
    QVariant minimumStepSize() const override { return spec() && spec()->range ? spec()->range->step : QVariant(); }

private:
    std::optional<bool> checked() const
    {
        const auto s = spec();
        return s && s->checked ? s->checked() : std::nullopt;
    }
    // Shared, so a description replaced during a call stays alive until it returns.
    std::shared_ptr<const PaintedAccessibleSpec> spec() const { return specOf(widget()); }
    mutable QList<QAccessible::Id> m_itemIds;
};

QAccessibleInterface *factory(const QString &, QObject *object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    const auto spec = specOf(object);
    return spec ? new PaintedWidgetAccessible(static_cast<QWidget *>(object), spec->role) : nullptr;
}

} // namespace

void setPaintedAccessible(QWidget *widget, PaintedAccessibleSpec spec)
{
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    Q_UNUSED(installed);
    const QAccessible::Role role = spec.role;
    const bool known = specs().count(widget) > 0;
    specs()[widget] = std::make_shared<const PaintedAccessibleSpec>(std::move(spec));
    if (!known)
        QObject::connect(widget, &QObject::destroyed, [widget] { specs().erase(widget); });
    // An interface Qt made before the description (or from an older one)
    // would keep answering for the widget: drop it so the next query asks us.
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(widget);
    if (iface && (!dynamic_cast<PaintedWidgetAccessible *>(iface) || iface->role() != role))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(iface));
}

void notifyPaintedAccessibleChanged(QWidget *widget)
{
    if (!widget || !QAccessible::isActive())
        return;
    QAccessible::State changed;
    changed.checked = true;
    changed.pressed = true;
    QAccessibleStateChangeEvent stateEvent(widget, changed);
    QAccessible::updateAccessibility(&stateEvent);
    QAccessibleEvent nameEvent(widget, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&nameEvent);
}

QString accessibleNameOrToolTip(const QWidget *widget)
{
    return widget->accessibleName().isEmpty() ? widget->toolTip() : widget->accessibleName();
}

void announceAccessibly(QWidget *widget)
{
    if (!widget || !QAccessible::isActive())
        return;
    QAccessibleEvent nameEvent(widget, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&nameEvent);
    QAccessibleEvent alert(widget, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
}
