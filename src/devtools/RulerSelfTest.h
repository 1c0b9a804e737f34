#pragma once
// "QUORVEL_RULER_TEST": presents the ruler over a synthetic screen with one
// 400 × 240 px block, hovers inside it and scripts a drag, printing
// "RULER: snapped=…" and "RULER: drag=…"; unless the value is exactly "1" it
// also writes "ruler-overlay.png" of the overlay into the folder the value
// names. Dismisses the ruler and ends the process.
#include <QImage>
#include <QString>

// The synthetic screen: background (0.08, 0.09, 0.12), block (0.36, 0.55, 1.0)
// over pixel columns 600…999 and rows 400…639.
QImage makeRulerTestImage(int width, int height);

void rulerSelfTest(const QString &value);
