#pragma once
// "QUORVEL_PIN_TEST" scenarios about pinning:
//  "1" pins an 800×500 demo image, then after 2 s lists every floating tool
//      window ("PIN TEST: panel frame=(x, y, w, h)") and "PIN TEST: alive after 2s";
//  "2" starts the capture task, fires the overlay's pin action on
//      (200, 200, 400, 300) after 4 s and reports it is still alive;
//  "3" feeds the first visible floating tool window 120 wheel steps
//      (+12, -9, … pixels, 16 ms apart) and prints its frame.
// Frames are Qt global coordinates. Each ends the process.
#include <QRectF>
#include <QString>
#include <functional>

class ScreenshotManager;

// "(556.0, 290.0, 400.0, 250.0)": shortest decimals, at least one fractional digit.
QString rectangleText(const QRectF &rect);

void pinSelfTest();
void pinViaOverlaySelfTest(ScreenshotManager &screenshots, std::function<void()> startCaptureTask);
void pinZoomSelfTest();
