#pragma once
// Light or dark: which values the palette's colours take when a widget draws.
//
// A window follows the system unless it forces one appearance (the overlay,
// toasts and the countdown are always dark). Qt 6.4 has no colour-scheme
// hint, so the system appearance is read from the application palette: a
// dark window colour means dark.
#include <QEvent>
#include <QString>
#include <optional>

class QWidget;

enum class Appearance { light, dark };

// The appearance of the system right now.
Appearance systemAppearance();

// "QUORVEL_FORCE_APPEARANCE" of the running process: exactly "light" or
// "dark" (case-sensitive) forces that appearance; anything else, or no
// variable, leaves the system's. Read anew on every call, so windows built
// later see a changed environment.
std::optional<Appearance> forcedAppearanceFromEnvironment();

// Forces (or, with nullopt, releases) the appearance of a widget and
// everything inside it. Usually called on a window. Widgets below it are
// told through appearanceChangeEventType() and repainted.
void setForcedAppearance(QWidget *widget, std::optional<Appearance> appearance);
std::optional<Appearance> forcedAppearance(const QWidget *widget);

// Applies the environment switch to a window being built (its palette too);
// a no-op when the switch is absent or holds another value.
void applyAppearanceSwitch(QWidget *window);

// The appearance a widget draws with: the nearest forced one among the
// widget and its ancestors, else the one of the build scope below, else the
// system's.
Appearance effectiveAppearance(const QWidget *widget);

// While one lives, widgets without a forced ancestor take `appearance`: a
// window that builds its content parentless (the settings pages) and adopts
// it afterwards makes the content take the window's colours. GUI thread only;
// scopes nest.
class AppearanceBuildScope
{
public:
    explicit AppearanceBuildScope(std::optional<Appearance> appearance);
    ~AppearanceBuildScope();
    AppearanceBuildScope(const AppearanceBuildScope &) = delete;
    AppearanceBuildScope &operator=(const AppearanceBuildScope &) = delete;

private:
    std::optional<Appearance> m_previous;
};

// Sent (not posted) to every widget below one whose forced appearance
// changed, for widgets that keep colours in child widgets' palettes.
QEvent::Type appearanceChangeEventType();

// True for the events after which a widget should take its colours again:
// a forced-appearance change or a change of the system palette.
bool isAppearanceChange(const QEvent *event);
