#pragma once
// "QUORVEL_COLORPICK_TEST": opens the selection overlay in colour-pick mode
// over a demo image of the primary screen's pixel size and leaves it to the
// tester (a click copies the pixel's colour). Prints nothing and does not
// end the process.
class ScreenshotManager;

void colorPickSelfTest(ScreenshotManager &screenshots);
