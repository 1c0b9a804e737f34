// What an idle app gives back of its mapped files, and what it must keep.
#include "platform/MemoryRelease.h"

#include "support/ResidentMemory.h"

#include <gtest/gtest.h>

#include <QTemporaryFile>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

using testsupport::residentKb;

namespace {

// Which pages of [address, address + bytes) this process has mapped in.
std::vector<bool> presentPages(const void *address, size_t bytes)
{
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    std::vector<bool> present(bytes / page);
    const int fd = open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return present;
    std::vector<uint64_t> entries(present.size());
    const ssize_t got = pread(fd, entries.data(), entries.size() * sizeof(uint64_t),
                              off_t(reinterpret_cast<uintptr_t>(address) / page * sizeof(uint64_t)));
    close(fd);
    for (size_t i = 0; got > 0 && i < size_t(got) / sizeof(uint64_t); ++i)
        present[i] = entries[i] >> 63;
    return present;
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

TEST(MemoryRelease, ACaptureAfterAnIdleReleaseGetsBackThePagesThatWereInUse)
{
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    const size_t size = 256 * page;
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    ASSERT_EQ(file.write(std::string(size, 'q').data(), qint64(size)), qint64(size));
    ASSERT_TRUE(file.flush());
    auto *mapped = static_cast<const char *>(mmap(nullptr, size, PROT_READ, MAP_PRIVATE, file.handle(), 0));
    ASSERT_NE(mapped, MAP_FAILED);
    // Two places in use; the kernel may map a few neighbours with each.
    long sum = mapped[5 * page] + mapped[200 * page];
    EXPECT_GT(sum, 0);
    const std::vector<bool> inUse = presentPages(mapped, size);
    ASSERT_TRUE(inUse[5] && inUse[200]);
    ASSERT_FALSE(inUse[100]);

    MemoryRelease::releaseIdlePages();
    const std::vector<bool> released = presentPages(mapped, size);
    EXPECT_EQ(std::count(released.begin(), released.end(), true), 0);

    // They come back on a worker thread; nothing far from them does (the
    // kernel maps a cached neighbour or two along with a page).
    MemoryRelease::restoreIdlePages();
    const auto allBack = [&inUse](const std::vector<bool> &now) {
        for (size_t i = 0; i < inUse.size(); ++i)
            if (inUse[i] && !now[i])
                return false;
        return true;
    };
    std::vector<bool> restored = presentPages(mapped, size);
    for (int i = 0; i < 500 && !allBack(restored); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        restored = presentPages(mapped, size);
    }
    EXPECT_TRUE(allBack(restored));
    EXPECT_FALSE(restored[100]);
    EXPECT_EQ(std::memcmp(mapped + 200 * page, std::string(page, 'q').data(), page), 0);
    munmap(const_cast<char *>(mapped), size);
}
