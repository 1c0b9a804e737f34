#include "platform/MemoryRelease.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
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

void MemoryRelease::releaseFreedMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

namespace {

struct FileMapping
{
    uintptr_t start = 0;
    uintptr_t end = 0;
    bool candidate = false;   // read-only, of a plain file
    long rssKb = 0;
    long anonymousKb = 0;
    bool locked = false;
};

bool plainFile(const char *path)
{
    // Device, shared-memory and memfd mappings are not pages of a file on
    // disk that the page cache can give back as they were.
    return path[0] == '/' && std::strncmp(path, "/dev/", 5) != 0 && std::strncmp(path, "/memfd:", 7) != 0
        && std::strncmp(path, "/SYSV", 5) != 0;
}

// The pages that were present in the mappings last taken out: what the app
// had been using, and will likely use again at the next capture.
struct PageRun
{
    uintptr_t start = 0;
    uintptr_t end = 0;
};
std::mutex releasedRunsMutex;
std::vector<PageRun> releasedRuns;

void appendPresentRuns(int pagemap, uintptr_t start, uintptr_t end, std::vector<PageRun> &runs)
{
    const auto page = uintptr_t(sysconf(_SC_PAGESIZE));
    constexpr size_t batch = 4096;
    uint64_t entries[batch];
    for (uintptr_t at = start; at < end;) {
        const size_t count = std::min<size_t>(batch, (end - at) / page);
        const ssize_t got = ::pread(pagemap, entries, count * sizeof(uint64_t), off_t(at / page * sizeof(uint64_t)));
        if (got <= 0)
            return;
        const size_t read = size_t(got) / sizeof(uint64_t);
        for (size_t i = 0; i < read; ++i, at += page) {
            // Bit 63: present in this process's page tables.
            if (!(entries[i] >> 63))
                continue;
            if (!runs.empty() && runs.back().end == at)
                runs.back().end = at + page;
            else
                runs.push_back({at, at + page});
        }
        if (read < count)
            return;
    }
}

} // namespace

long MemoryRelease::releaseIdlePages()
{
    FILE *smaps = std::fopen("/proc/self/smaps", "re");
    if (!smaps)
        return 0;
    std::vector<FileMapping> mappings;
    char line[4096];
    while (std::fgets(line, sizeof line, smaps)) {
        unsigned long start = 0, end = 0;
        char perms[8] = {};
        int pathAt = 0;
        if (std::sscanf(line, "%lx-%lx %7s %*s %*s %*s %n", &start, &end, perms, &pathAt) >= 3 && pathAt > 0) {
            FileMapping m;
            m.start = start;
            m.end = end;
            line[std::strcspn(line, "\n")] = '\0';
            // Never a writable mapping: what it holds may be the only copy.
            m.candidate = perms[1] != 'w' && plainFile(line + pathAt);
            mappings.push_back(m);
            continue;
        }
        if (mappings.empty())
            continue;
        FileMapping &m = mappings.back();
        long kb = 0;
        if (std::sscanf(line, "Rss: %ld kB", &kb) == 1)
            m.rssKb = kb;
        else if (std::sscanf(line, "Anonymous: %ld kB", &kb) == 1)
            m.anonymousKb = kb;
        else if (std::strncmp(line, "VmFlags:", 8) == 0)
            m.locked = std::strstr(line, " lo") != nullptr;
    }
    std::fclose(smaps);

    long released = 0;
    std::vector<PageRun> runs;
    const int pagemap = ::open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
    for (const FileMapping &m : mappings) {
        // A private mapping with anonymous pages was written once (the
        // loader's relocations, made read-only afterwards): dropping those
        // pages would bring back the file's unrelocated bytes.
        if (!m.candidate || m.anonymousKb != 0 || m.locked || m.rssKb == 0)
            continue;
        if (pagemap >= 0)
            appendPresentRuns(pagemap, m.start, m.end, runs);
        if (madvise(reinterpret_cast<void *>(m.start), m.end - m.start, MADV_DONTNEED) == 0)
            released += m.rssKb;
    }
    if (pagemap >= 0)
        ::close(pagemap);
    {
        std::lock_guard lock(releasedRunsMutex);
        releasedRuns = std::move(runs);
    }
    return released;
}

void MemoryRelease::restoreIdlePages()
{
#ifdef MADV_POPULATE_READ
    std::vector<PageRun> runs;
    {
        std::lock_guard lock(releasedRunsMutex);
        runs.swap(releasedRuns);
    }
    if (runs.empty())
        return;
    std::thread([runs = std::move(runs)] {
        // A run whose library was unloaded since, and its addresses reused,
        // maps what is there now for reading only: nothing is written, and
        // the next idle release takes it out again.
        for (const PageRun &r : runs)
            madvise(reinterpret_cast<void *>(r.start), r.end - r.start, MADV_POPULATE_READ);
    }).detach();
#endif
}
