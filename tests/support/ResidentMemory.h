#pragma once
// How much of a mapping this process has in memory, from /proc/self/smaps.
#include <cstdio>

namespace testsupport {

// The resident kilobytes of the mapping that holds `address`.
inline long residentKb(const void *address)
{
    const auto at = reinterpret_cast<unsigned long>(address);
    FILE *smaps = std::fopen("/proc/self/smaps", "re");
    if (!smaps)
        return -1;
    char line[4096];
    bool inside = false;
    long kb = -1;
    while (std::fgets(line, sizeof line, smaps)) {
        unsigned long start = 0, end = 0;
        if (std::sscanf(line, "%lx-%lx ", &start, &end) == 2)
            inside = start <= at && at < end;
        else if (inside && std::sscanf(line, "Rss: %ld kB", &kb) == 1)
            break;
    }
    std::fclose(smaps);
    return kb;
}

} // namespace testsupport
