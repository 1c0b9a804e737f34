#include "ui/Appearance.h"

#include "ui/Theme.h"

#include <QApplication>
#include <QPalette>
#include <QWidget>

#include <utility>

namespace {
constexpr const char *kForcedProperty = "quorvelForcedAppearance";

std::optional<Appearance> &buildScopeAppearance()
{
    static std::optional<Appearance> appearance;
    return appearance;
}
} // namespace

AppearanceBuildScope::AppearanceBuildScope(std::optional<Appearance> appearance)
    : m_previous(std::exchange(buildScopeAppearance(), appearance))
{
}

AppearanceBuildScope::~AppearanceBuildScope()
{
    buildScopeAppearance() = m_previous;
}

Appearance systemAppearance()
{
    const QColor window = QGuiApplication::palette().color(QPalette::Window);
    return window.lightness() < 128 ? Appearance::dark : Appearance::light;
}

std::optional<Appearance> forcedAppearanceFromEnvironment()
{
    const QByteArray value = qgetenv("QUORVEL_FORCE_APPEARANCE");
    if (value == "light")
        return Appearance::light;
    if (value == "dark")
        return Appearance::dark;
    return std::nullopt;
}

std::optional<Appearance> forcedAppearance(const QWidget *widget)
{
    if (!widget)
        return std::nullopt;
    const QVariant v = widget->property(kForcedProperty);
    if (!v.isValid())
        return std::nullopt;
    return v.toInt() == int(Appearance::dark) ? Appearance::dark : Appearance::light;
}

void setForcedAppearance(QWidget *widget, std::optional<Appearance> appearance)
{
    if (!widget || forcedAppearance(widget) == appearance)
        return;
    widget->setProperty(kForcedProperty, appearance ? QVariant(int(*appearance)) : QVariant());
    QEvent event(appearanceChangeEventType());
    QCoreApplication::sendEvent(widget, &event);
    for (QWidget *child : widget->findChildren<QWidget *>())
        QCoreApplication::sendEvent(child, &event);
    widget->update();
    for (QWidget *child : widget->findChildren<QWidget *>())
        child->update();
}

void applyAppearanceSwitch(QWidget *window)
{
    const auto forced = forcedAppearanceFromEnvironment();
    if (!forced || !window)
        return;
    // Plain widgets draw with the palette, not with the forced appearance:
    // without the matching palette a dark window on a light desktop would
    // show its light-on-dark texts on a light background.
    window->setPalette(Theme::widgetPalette(*forced, QApplication::palette()));
    setForcedAppearance(window, forced);
}

Appearance effectiveAppearance(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (const auto forced = forcedAppearance(w))
            return *forced;
    }
    return buildScopeAppearance().value_or(systemAppearance());
}

QEvent::Type appearanceChangeEventType()
{
    static const QEvent::Type type = QEvent::Type(QEvent::registerEventType());
    return type;
}

bool isAppearanceChange(const QEvent *event)
{
    return event->type() == appearanceChangeEventType() || event->type() == QEvent::ApplicationPaletteChange
        || event->type() == QEvent::PaletteChange;
}
