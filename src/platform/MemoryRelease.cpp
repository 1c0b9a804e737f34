#include "platform/MemoryRelease.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <thread>
#include <vector>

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

void MemoryRelease::prefault(void *address, size_t bytes)
{
#ifdef MADV_POPULATE_WRITE
    // madvise wants a page-aligned start; the few bytes before it in the
    // same page belong to the same buffer's page anyway.
    const auto page = uintptr_t(sysconf(_SC_PAGESIZE));
    const auto start = uintptr_t(address) & ~(page - 1);
    const size_t length = bytes + (uintptr_t(address) - start);
    const auto populate = [start](size_t from, size_t to) {
        if (from < to)
            madvise(reinterpret_cast<void *>(start + from), to - from, MADV_POPULATE_WRITE);
    };
    // Past three threads the kernel's own locks take the gain back.
    constexpr size_t parallelFrom = 8 << 20;
    const size_t parts = length >= parallelFrom ? 3 : 1;
    const size_t part = (length / parts + page - 1) & ~(page - 1);
    std::vector<std::thread> helpers;
    for (size_t i = 1; i < parts; ++i)
        helpers.emplace_back(populate, std::min(length, i * part), std::min(length, (i + 1) * part));
    populate(0, std::min(length, part));
    for (std::thread &t : helpers)
        t.join();
#else
    (void)address;
    (void)bytes;
#endif
}

void MemoryRelease::releaseFreedMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}
