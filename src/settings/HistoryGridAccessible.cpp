#include "settings/HistoryGridAccessible.h"

#include "settings/HistoryGridView.h"

#include <QAccessibleWidget>
#include <QFileInfo>
#include <QPointer>

namespace {

class CardAccessible : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    CardAccessible(HistoryGridView *view, const QUuid &id) : m_view(view), m_id(id) {}

    bool isValid() const override { return m_view && entry().has_value(); }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_view ? m_view->window()->windowHandle() : nullptr; }
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(m_view.data()); }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override
    {
        const auto e = entry();
        if (!e)
            return {};
        if (t == QAccessible::Name)
            return QFileInfo(e->filePath).fileName();
        if (t == QAccessible::Description)
            return historyInfoLine(*e, QTimeZone::systemTimeZone());
        return {};
    }
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override
    {
        if (!m_view)
            return {};
        const QRect r = m_view->cardRect(m_id);
        return QRect(m_view->viewport()->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        s.selectable = true;
        s.focusable = true;
        s.selected = m_view && m_view->selectedID() == m_id;
        s.offscreen = !m_view || !m_view->viewport()->rect().intersects(m_view->cardRect(m_id));
        return s;
    }
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this) : nullptr;
    }

    QStringList actionNames() const override { return {pressAction(), openAction()}; }
    QString localizedActionDescription(const QString &name) const override
    {
        return name == openAction() ? QStringLiteral("打开") : QStringLiteral("选中");
    }
    void doAction(const QString &name) override
    {
        if (!m_view)
            return;
        if (name == pressAction())
            m_view->clickCard(m_id);
        else if (name == openAction())
            m_view->doubleClickCard(m_id);
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }
    static QString openAction() { return QStringLiteral("Open"); }

private:
    std::optional<HistoryEntry> entry() const
    {
        if (m_view)
            for (const HistoryEntry &e : m_view->cards())
                if (e.id == m_id)
                    return e;
        return std::nullopt;
    }
    QPointer<HistoryGridView> m_view;
    QUuid m_id;
};

class GridAccessible : public QAccessibleWidget
{
public:
    explicit GridAccessible(HistoryGridView *view) : QAccessibleWidget(view, QAccessible::List) {}

    int childCount() const override { return int(view()->cards().size()); }
    QAccessibleInterface *child(int index) const override
    {
        const QList<HistoryEntry> cards = view()->cards();
        if (index < 0 || index >= cards.size())
            return nullptr;
        // One interface per card id for as long as the grid lives.
        QAccessible::Id &id = m_ids[cards[index].id];
        QAccessibleInterface *existing = id ? QAccessible::accessibleInterface(id) : nullptr;
        if (existing && existing->isValid())
            return existing;
        auto *card = new CardAccessible(view(), cards[index].id);
        id = QAccessible::registerAccessibleInterface(card);
        return card;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        for (int i = 0; i < childCount(); ++i)
            if (this->child(i) == child)
                return i;
        return -1;
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        for (int i = 0; i < childCount(); ++i)
            if (QAccessibleInterface *c = child(i); c->rect().contains(x, y))
                return c;
        return nullptr;
    }

private:
    HistoryGridView *view() const { return static_cast<HistoryGridView *>(widget()); }
    mutable QHash<QUuid, QAccessible::Id> m_ids;
};

QAccessibleInterface *factory(const QString &className, QObject *object)
{
    if (className == QLatin1String("HistoryGridView") && object && object->isWidgetType())
        return new GridAccessible(static_cast<HistoryGridView *>(object));
    return nullptr;
}

} // namespace

void installHistoryGridAccessibility()
{
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    Q_UNUSED(installed);
}
