#pragma once
// "QUORVEL_RECORD_SERIES": recordings one after another through the app's own
// recording session (history, clipboard, toasts and all), as a user makes
// them, every other one with system sound and microphone. Prints
// "RECORD SERIES: <n> sound=<on|off> <file name> history=<entries>" per
// recording and "RECORD SERIES: done <n>" once each thumbnail's text
// recognition has answered; ends with 0, or 1 after a "FAIL" line.
#include <QCoro/QCoroTask>

struct HarnessContext;

QCoro::Task<void> recordSeriesSelfTest(HarnessContext context, int count);
