#include "core/AppWindows.h"

#include <QApplication>
#include <QWidget>

namespace {
constexpr char kAppWindowProperty[] = "quorvelAppWindow";
}

void AppWindows::markAsAppWindow(QWidget *window)
{
    if (window)
        window->setProperty(kAppWindowProperty, true);
}

bool AppWindows::isAppWindow(const QWidget *widget)
{
    return widget && widget->isWindow() && widget->property(kAppWindowProperty).toBool();
}

bool AppWindows::anyVisible()
{
    const auto windows = QApplication::topLevelWidgets();
    for (const QWidget *w : windows)
        if (isAppWindow(w) && w->isVisible())
            return true;
    return false;
}
