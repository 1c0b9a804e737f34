#include "ui/Appearance.h"

#include <QApplication>
#include <QPalette>
#include <QWidget>

namespace {
constexpr const char *kForcedProperty = "quorvelForcedAppearance";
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
    if (const auto forced = forcedAppearanceFromEnvironment())
        setForcedAppearance(window, forced);
}

Appearance effectiveAppearance(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (const auto forced = forcedAppearance(w))
            return *forced;
    }
    return systemAppearance();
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
