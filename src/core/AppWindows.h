#pragma once
// The app's own windows (settings, permission onboarding, quick start): the
// only ones whose closing may end the app when it is not kept running in the
// background. Dialogs, alerts, toasts, panels and the overlay never count.
class QWidget;

namespace AppWindows {

void markAsAppWindow(QWidget *window);
bool isAppWindow(const QWidget *widget);
// Whether any marked window is on screen.
bool anyVisible();

} // namespace AppWindows
