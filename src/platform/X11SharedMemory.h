#pragma once
// Memory shared with the X server as a memory file (MIT-SHM 1.2): for grabs
// the server writes straight into, and for pixmaps whose pixels live in it.
// Plain C++ over xcb: the launcher links neither Qt nor our libraries.
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <cstddef>
#include <cstdint>
#include <optional>

namespace x11shm {

// What the server's MIT-SHM offers; one round trip. All false without it.
struct Support {
    bool present = false;
    bool fd = false;      // takes segments as file descriptors
    bool pixmaps = false; // makes pixmaps over a segment
};
Support query(xcb_connection_t *c);

// A memory file of `bytes` (named `name` in /proc/*/maps), mapped here and
// attached to the server: one round trip, to know the server took it.
// Nothing when it did not. Its pages are not present yet on either side.
struct MemoryFile {
    xcb_shm_seg_t seg = 0;
    uint8_t *addr = nullptr;
    size_t size = 0;
};
std::optional<MemoryFile> attachMemoryFile(xcb_connection_t *c, size_t bytes, const char *name);

// The server's first touch of each page of its mapping of a segment would
// otherwise be a write, one fault per 4 kB (a whole display at 4K is 8100 of
// them, tens of milliseconds on the server's one thread). A read maps the
// present pages around it too, writable, so this has the server read one
// pixel in each 64 kB first. For a segment whose pages are present here;
// queued, nothing waits. Needs 32-bit pixels at the root window's depth.
void primeServerMapping(xcb_connection_t *c, const xcb_screen_t *screen, xcb_shm_seg_t seg, size_t bytes);

} // namespace x11shm
