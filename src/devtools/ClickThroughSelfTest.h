#pragma once
// "QUORVEL_CLICKTHROUGH_TEST": pins a 400×300 demo image and prints
// PinWindowManager::debugStatus() after each step: "CT: initial",
// "CT: enabled", "CT: solid", "CT: unsolid", "CT: disabled"; then ends the
// process with status 0.
void clickThroughSelfTest();
