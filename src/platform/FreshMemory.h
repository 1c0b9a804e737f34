#pragma once
// Fresh memory for display-sized buffers, ready before its first use. Plain
// C++: the launcher compiles it too.
#include <cstddef>

namespace FreshMemory {

// Makes every page of a fresh buffer present in one go, ahead of its first
// use: a display-sized buffer touched page by page for the first time pays a
// fault for each of its thousands of pages (tens of milliseconds at 4K).
// Large buffers are done by a few threads at once. Does nothing where the
// kernel cannot (before Linux 5.14).
void prefault(void *address, size_t bytes);
// Fresh anonymous memory of at least `bytes`, in transparent huge pages
// where the kernel gives them: a display-sized buffer in small pages costs
// a fault for each 4 kB on first touch (8100 for a 4K display), in huge
// pages sixteen. `bits` is aligned to a huge page and `size` rounded up to
// whole ones; null bits when out of memory.
struct HugeMapping {
    void *mapping = nullptr;
    size_t mappingSize = 0;
    unsigned char *bits = nullptr;
    size_t size = 0;
};
HugeMapping mapHuge(size_t bytes);
void unmapHuge(const HugeMapping &memory);

} // namespace FreshMemory
