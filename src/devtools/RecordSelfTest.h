#pragma once
// "QUORVEL_RECORD_TEST": the output half of screen recording without a user.
// Writes a synthetic H.264 clip, turns it into a GIF and checks its frames,
// then records 1.2 s of the main screen. Result lines start with "RECORD: ";
// the process ends with 0 (passed, or the live stage could not run here) or 1.
#include <QCoro/QCoroTask>
#include <QString>

// Runs the self-test into `directory` (created when missing) and exits.
QCoro::Task<void> recordSelfTest(QString directory);
