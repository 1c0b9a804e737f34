#pragma once
// "QUORVEL_RECORD_TEST": the output half of screen recording without a user.
// Writes a synthetic H.264 clip, turns it into a GIF and checks its frames,
// then records 1.2 s of the main screen. Result lines start with "RECORD: ";
// the process ends with 0 (passed, or the live stage could not run here) or 1.
#include <QCoro/QCoroTask>
#include <QString>

// n frames of width × height at 15 frames per second into an MP4 at `path`
// (an existing file there is replaced): a colour running from blue towards
// orange with a white 40-pixel square moving left to right. The error text
// when the file cannot be written.
std::optional<QString> writeSyntheticTestVideo(const QString &path, int frameCount, double width, double height);

// Runs the self-test into `directory` (created when missing) and exits.
QCoro::Task<void> recordSelfTest(QString directory);
