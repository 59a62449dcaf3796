#include "platform/memory.h"

#include <gtest/gtest.h>

TEST(Memory, PhysicalMemoryIsKnownOnThisSystem)
{
    const std::uint64_t bytes = rtl::PhysicalMemoryBytes();
    // Linux and Windows tell; a machine below 64 MB would not run the tests.
    EXPECT_GT(bytes, 64u * 1024 * 1024);
}
