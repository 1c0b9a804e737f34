#pragma once
// QUORVEL_PIN_TEST scenarios that open the overlay over a picture of their own
// on the primary screen and check it from outside: "9" window picking, "10"
// window picking on in area overlays and off in the canvas editor, "11" the
// colour pick in both text forms, "12" the drawing style remembered between
// overlays.
#include "devtools/HarnessContext.h"

#include <QCoro/QCoroTask>

QCoro::Task<void> windowPickSelfTest(HarnessContext context);
QCoro::Task<void> areaPickSelfTest(HarnessContext context);
QCoro::Task<void> pickColorSelfTest(HarnessContext context);
QCoro::Task<void> styleMemorySelfTest(HarnessContext context);
