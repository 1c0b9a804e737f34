#pragma once
// The app's side of a cold start's veil. When no app was running, the
// `quorvel` launcher answers a capture link by freezing the screen itself:
// it copies the screen into a pixmap on the X server, covers the screen with
// a window showing that copy under the overlay's veil and hint line, and
// then becomes the app. Its X connection stays open across that exec, and
// with it the window and the pixmap. The app's first capture reads that
// pixmap (the screen at the moment of the link, not a moment later under
// the veil), and once the app's own overlay is on screen it closes the
// connection, which takes the launcher's window and pixmap away.
#include "platform/LaunchVeilPicture.h"

#include <cstdint>
#include <shared_mutex>

namespace LaunchVeil {

// The variable the launcher hands its connection over in
// ("fd:pixmap", decimal: the connection's descriptor and the frozen copy).
inline constexpr const char *variable = "QUORVEL_LAUNCH_VEIL";

// First thing in main: takes the connection over from the environment (the
// variable goes, so no child inherits it; so does the descriptor, close on
// exec). Nothing when the launcher drew no veil.
void adopt();
// Whether a launcher's veil is on screen.
bool held();
// The frozen screen for a grab, with a lock that keeps it alive until the
// grab is done; 0 when there is none (or it failed once: forget()).
struct Frozen {
    std::shared_lock<std::shared_mutex> lock;
    uint32_t pixmap = 0;
};
Frozen frozenScreen();
// A grab of the frozen screen failed: later grabs read the root.
void forget();
// Closes the launcher's connection: its window and pixmap go. Idempotent.
void release();

// Keeps what the launcher draws at the next cold start; written atomically.
bool remember(const launchveil::Picture &picture);

} // namespace LaunchVeil
