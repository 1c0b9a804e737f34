// Fresh buffers made ready before their first use.
#include "platform/FreshMemory.h"

#include "support/ResidentMemory.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

using testsupport::residentKb;

TEST(FreshMemory, PrefaultMakesEveryPageOfTheBufferPresent)
{
    // Sizes around the point where the work is split among threads, and an
    // unaligned start, as a picture inside a larger block has.
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    for (const size_t bytes : {page, size_t(5u << 20) + 17, size_t(16u << 20), size_t(33u << 20) + 4099}) {
        // Shared memory, as the buffers the X server reads are; a mapping
        // of its own, so no neighbour's pages are counted with it.
        const size_t mapped = bytes + 2 * page;
        const int fd = memfd_create("prefault-test", MFD_CLOEXEC);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(ftruncate(fd, off_t(mapped)), 0);
        auto *block = static_cast<char *>(mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
        close(fd);
        ASSERT_NE(block, MAP_FAILED);
        FreshMemory::prefault(block + 123, bytes);
        const long expected = long((123 + bytes + page - 1) / page * page / 1024);
        EXPECT_EQ(residentKb(block), expected) << bytes << " bytes";
        munmap(block, mapped);
    }
}
