#include "platform/memory.h"

#include <gtest/gtest.h>

TEST(Memory, PhysicalMemoryIsKnownOnThisSystem)
{
    const std::uint64_t bytes = rtl::PhysicalMemoryBytes();
    // Linux and Windows tell; a machine below 64 MB would not run the tests.
    EXPECT_GT(bytes, 64u * 1024 * 1024);
}

// Large working tables come on whole large pages, every byte writable; an
// empty request still gives a block.
TEST(Memory, LargeBlocksAreAlignedAndWritable)
{
    for (const std::size_t bytes : {std::size_t(0), std::size_t(100), std::size_t(5) << 20}) {
        SCOPED_TRACE(bytes);
        const rtl::LargeBlock block = rtl::AllocateLargeBlock(bytes);
        ASSERT_NE(block.get(), nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block.get()) % (std::uintptr_t(2) << 20), 0u);
        auto *p = static_cast<unsigned char *>(block.get());
        for (std::size_t i = 0; i < bytes; i += 4096)
            p[i] = 1;
        if (bytes > 0)
            p[bytes - 1] = 1;
    }
}
