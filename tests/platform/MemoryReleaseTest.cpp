// What an idle app gives back of its mapped files, and what it must keep.
#include "platform/MemoryRelease.h"

#include <gtest/gtest.h>

#include <QTemporaryFile>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The resident kilobytes of the mapping that starts at `address`.
long residentKb(const void *address)
{
    char head[32];
    std::snprintf(head, sizeof head, "%lx-", reinterpret_cast<unsigned long>(address));
    FILE *smaps = std::fopen("/proc/self/smaps", "re");
    if (!smaps)
        return -1;
    char line[4096];
    bool inside = false;
    long kb = -1;
    while (std::fgets(line, sizeof line, smaps)) {
        if (std::strncmp(line, head, std::strlen(head)) == 0)
            inside = true;
        else if (inside && std::sscanf(line, "Rss: %ld kB", &kb) == 1)
            break;
    }
    std::fclose(smaps);
    return kb;
}

char patternAt(size_t i)
{
    return char('a' + i % 23);
}

} // namespace

TEST(MemoryRelease, IdleReleaseDropsReadFilePagesAndKeepsWrittenOnes)
{
    const size_t size = 64 * 1024;
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = patternAt(i);
    ASSERT_EQ(file.write(bytes.data(), qint64(size)), qint64(size));
    ASSERT_TRUE(file.flush());

    // Code and read-only data: only ever read.
    auto *read = static_cast<const char *>(mmap(nullptr, size, PROT_READ, MAP_PRIVATE, file.handle(), 0));
    ASSERT_NE(read, MAP_FAILED);
    long sum = 0;
    for (size_t i = 0; i < size; i += 4096)
        sum += read[i];
    EXPECT_GT(sum, 0);
    ASSERT_EQ(residentKb(read), long(size / 1024));

    // Like relocated data: written once, then made read-only. Its written
    // pages exist nowhere else.
    auto *relocated = static_cast<char *>(mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE, file.handle(), 0));
    ASSERT_NE(relocated, MAP_FAILED);
    for (size_t i = 0; i < size; i += 4096)
        relocated[i] = 'Z';
    ASSERT_EQ(mprotect(relocated, size, PROT_READ), 0);
    // Writable and never written: may still be written, so it stays too.
    auto *writable = static_cast<char *>(mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE, file.handle(), 0));
    ASSERT_NE(writable, MAP_FAILED);
    for (size_t i = 0; i < size; i += 4096)
        sum += writable[i];

    EXPECT_GE(MemoryRelease::releaseIdlePages(), long(size / 1024));

    EXPECT_EQ(residentKb(read), 0);
    EXPECT_EQ(residentKb(relocated), long(size / 1024));
    EXPECT_EQ(residentKb(writable), long(size / 1024));
    // The dropped pages come back from the file as they were.
    EXPECT_EQ(std::memcmp(read, bytes.data(), size), 0);
    for (size_t i = 0; i < size; ++i) {
        if (relocated[i] != (i % 4096 == 0 ? 'Z' : patternAt(i))) {
            ADD_FAILURE() << "relocated byte " << i << " changed";
            break;
        }
    }

    munmap(const_cast<char *>(read), size);
    munmap(relocated, size);
    munmap(writable, size);
}
