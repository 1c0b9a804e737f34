#pragma once
// Self-tests of the capture road and the selection overlay: repeated canvas
// overlays with the memory footprint (QUORVEL_STRESS_TEST), the quarter turn
// in the editor (QUORVEL_ROTATE_TEST) and a real area capture that must reach
// the history at the display's pixel size (QUORVEL_E2E_AREA).
#include "devtools/HarnessContext.h"

#include <QCoro/QCoroTask>

QCoro::Task<void> stressSelfTest(HarnessContext context);
QCoro::Task<void> rotateSelfTest(HarnessContext context);
QCoro::Task<void> areaCaptureSelfTest(HarnessContext context);
