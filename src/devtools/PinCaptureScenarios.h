#pragma once
// QUORVEL_PIN_TEST scenarios that end a capture in the overlay and check the
// history entry it leaves: "4" a finished area capture, "7" the delayed
// capture, "8" an image finished in the canvas editor at its own pixel size.
#include "devtools/HarnessContext.h"

#include <QCoro/QCoroTask>

QCoro::Task<void> historySelfTest(HarnessContext context);
QCoro::Task<void> delayedCaptureSelfTest(HarnessContext context);
QCoro::Task<void> delay8SelfTest(HarnessContext context);
