#pragma once
// A cold start's first picture, drawn by the launcher before the app loads
// (see platform/LaunchVeil.h for the app's side).
#include <optional>
#include <string>

namespace launchveil {

// Freezes the screen into a pixmap on the X server and covers it with a
// window showing that pixmap under the veil and hint line the app last
// remembered. Returns the value for the app's QUORVEL_LAUNCH_VEIL, with the
// connection left open (and inherited across exec); nothing when there is
// no remembered picture, it was made for another screen size, or the
// server's pixels are not laid out as the picture's.
std::optional<std::string> showVeil();

} // namespace launchveil
