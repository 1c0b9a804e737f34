#include "settings/SettingsWindowController.h"

#include "core/AppWindows.h"

SettingsWindowController::~SettingsWindowController()
{
    delete window.data();
}

void SettingsWindowController::show()
{
    if (!window) {
        window = makeContent ? makeContent() : nullptr;
        if (!window)
            return;
        // Closing only hides: the controller keeps its window for the next show().
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        AppWindows::markAsAppWindow(window);
    }
    window->show();
    window->raise();
    window->activateWindow();
}
