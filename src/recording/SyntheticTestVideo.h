#pragma once
// A short synthetic H.264 clip for the recording self-test and the tests:
// no screen needed.
#include <QString>

#include <optional>

// n frames of width × height at 15 frames per second into an MP4 at `path`
// (an existing file there is replaced): a colour running from blue towards
// orange with a white 40-pixel square moving left to right. The error text
// when the file cannot be written.
std::optional<QString> writeSyntheticTestVideo(const QString &path, int frameCount, double width, double height);
