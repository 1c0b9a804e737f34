#include "platform/MemoryRelease.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void MemoryRelease::configureAllocator()
{
#if defined(__GLIBC__)
    // One arena per core is glibc's default, and each thread that encodes or
    // recognises keeps its own arena's high-water mark.
    mallopt(M_ARENA_MAX, 2);
    // Fixing the threshold also stops glibc from raising it after each large
    // free, which would move later screen-sized pictures into the heap.
    mallopt(M_MMAP_THRESHOLD, 512 * 1024);
    mallopt(M_TRIM_THRESHOLD, 1024 * 1024);
#endif
}

void MemoryRelease::releaseFreedMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}
