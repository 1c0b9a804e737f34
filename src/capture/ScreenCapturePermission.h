#pragma once
// Whether we may read the screen. X11 has no Screen Recording permission: we
// may when we run on an X11 display whose root window can be read (a 1x1 grab
// succeeds). When that fails (a Wayland session without X11, a server that
// refuses us) the user sees an alert that explains the Linux situation.
#include <functional>

namespace ScreenCapturePermission {

// The check before every capture: true at once when the probe succeeds;
// otherwise logs "Screen recording permission missing", shows the alert and
// returns the answer of a second probe.
bool ensure();
// The modal alert; true when the user chose its first button. The Linux
// alert has one button, so it answers false.
bool showAlert();
// Nothing to reset on X11: always false.
bool reset();
// Whether the probe succeeds now, without any alert.
bool preflight();

// Stand-ins for tests: the probe and the alert.
void setProbeForTesting(std::function<bool()> probe);
void setAlertForTesting(std::function<bool()> alert);

} // namespace ScreenCapturePermission
