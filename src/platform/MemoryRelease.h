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
// Makes every page of a fresh buffer present in one go, ahead of its first
// use: a display-sized buffer touched page by page for the first time pays a
// fault for each of its thousands of pages (tens of milliseconds at 4K).
// Does nothing where the kernel cannot (before Linux 5.14). Large buffers
// are split over a few threads: much of the kernel's work for each page
// (taking it, clearing it) then runs side by side, about a third faster for
// a 4K display's 33 MB.
void prefault(void *address, size_t bytes);

} // namespace MemoryRelease
