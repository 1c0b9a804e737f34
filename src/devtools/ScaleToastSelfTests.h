#pragma once
// QUORVEL_SCALE_TEST reports what the three layers see of the same displays:
// Qt's screens (logical size, ratio), the X11 displays the capture engine
// grabs (RandR monitors in pixels) and a real full-screen capture.
// QUORVEL_TOAST_TEST replaces thirty toasts in quick succession.
#include "devtools/HarnessContext.h"

#include <QCoro/QCoroTask>

QCoro::Task<void> scaleSelfTest(HarnessContext context);
QCoro::Task<void> toastSelfTest(HarnessContext context);
