#include "platform/FreshMemory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <thread>
#include <vector>

namespace FreshMemory {

void prefault(void *address, size_t bytes)
{
#ifdef MADV_POPULATE_WRITE
    // madvise wants a page-aligned start; the few bytes before it in the
    // same page belong to the same buffer's page anyway.
    const auto page = uintptr_t(sysconf(_SC_PAGESIZE));
    const auto start = uintptr_t(address) & ~(page - 1);
    const size_t length = bytes + (uintptr_t(address) - start);
    // The kernel clears and maps the pages one by one, about a millisecond a
    // megabyte on a slow machine; it does so in parallel for separate parts
    // of the range, so a display-sized buffer is split among a few threads
    // (the calling one included).
    constexpr size_t sliceMinimum = 4u << 20;
    const size_t threads = std::clamp<size_t>(length / sliceMinimum, 1, 4);
    const size_t slice = (length / threads + page - 1) & ~(page - 1);
    std::vector<std::thread> helpers;
    for (size_t i = 1; i < threads && i * slice < length; ++i) {
        const uintptr_t from = start + i * slice;
        const size_t count = std::min(slice, length - i * slice);
        helpers.emplace_back([from, count] { madvise(reinterpret_cast<void *>(from), count, MADV_POPULATE_WRITE); });
    }
    madvise(reinterpret_cast<void *>(start), std::min(slice, length), MADV_POPULATE_WRITE);
    for (std::thread &t : helpers)
        t.join();
#else
    (void)address;
    (void)bytes;
#endif
}

HugeMapping mapHuge(size_t bytes)
{
    constexpr size_t huge = size_t(2) << 20;
    HugeMapping m;
    const size_t rounded = (bytes + huge - 1) / huge * huge;
    // One huge page more, to start the buffer on a huge page's boundary.
    void *mapping = mmap(nullptr, rounded + huge, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED)
        return m;
    m.mapping = mapping;
    m.mappingSize = rounded + huge;
    m.bits = reinterpret_cast<unsigned char *>((reinterpret_cast<uintptr_t>(mapping) + huge - 1) / huge * huge);
    m.size = rounded;
#ifdef MADV_HUGEPAGE
    madvise(m.bits, rounded, MADV_HUGEPAGE);
#endif
    return m;
}

void unmapHuge(const HugeMapping &memory)
{
    if (memory.mapping)
        munmap(memory.mapping, memory.mappingSize);
}

} // namespace FreshMemory
