#pragma once
// Giving freed memory back to the system. A tray app spends most of its life
// idle: the megabytes a capture, an encode or a text recognition needed for a
// moment must not stay in the process afterwards. glibc keeps freed blocks
// for reuse (in one arena per thread that ever allocated, and with a
// threshold for mapping large blocks that creeps upwards after each large
// free); the calls here bound that.
#include <cstddef>

namespace MemoryRelease {

// Once, at start-up, before threads are made: few arenas, and large blocks
// (whole screen pictures) always mapped on their own, so freeing one returns
// it at once.
void configureAllocator();
// Returns the free memory at the top of every arena and whole free pages
// inside them to the system. Cheap when there is little to give back.
void releaseFreedMemory();
// For an app gone idle: takes out of this process the pages of mapped files
// (the libraries' code and read-only data, fonts) that it only ever read. A
// capture touches tens of megabytes of them, and they would otherwise stay
// counted as the tray app's own for as long as it runs. Their contents stay
// in the kernel's page cache, so the next use maps them back with cheap
// minor faults, just as after the kernel itself reclaimed them. Pages a
// mapping holds as private copies (relocated data, anything ever written)
// are never touched: those are the only copy. Returns the kilobytes taken out.
long releaseIdlePages();
// At the start of a capture after such a release: a worker thread maps back
// the pages that were present when they were taken out, in one go, while the
// capture runs. Page by page, the capture's own faults would cost it
// milliseconds on the way to the overlay.
void restoreIdlePages();

} // namespace MemoryRelease
