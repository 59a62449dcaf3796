/*
 * Reports physical memory and hands out large working blocks. AllocateLargeBlock rounds the
 * request up to whole 2 MiB units at 2 MiB alignment and, for blocks of 4 MiB or more where
 * MADV_HUGEPAGE exists, asks for huge pages. PrefaultForWrite then makes the interior pages of
 * such a block resident in one request. LargeBlock releases through LargeBlockFree, which pairs
 * with the allocator used on each system.
 */
#include "platform/memory.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace rtl {

std::uint64_t PhysicalMemoryBytes()
{
#if defined(_WIN32)
    MEMORYSTATUSEX status{};
    // GlobalMemoryStatusEx needs dwLength set before the call; a failed call reports 0.
    status.dwLength = sizeof(status);
    return GlobalMemoryStatusEx(&status) ? status.ullTotalPhys : 0;
#elif defined(_SC_PHYS_PAGES) && defined(_SC_PAGESIZE)
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0)
        return 0;
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
#else
    return 0;
#endif
}

namespace {
constexpr std::size_t LargePage = std::size_t(2) << 20;
constexpr std::size_t LargeBlockMinimum = std::size_t(4) << 20;
// Below this a request costs more than the faults it saves.
constexpr std::size_t PrefaultMinimum = std::size_t(64) << 10;
} // namespace

void LargeBlockFree::operator()(void *block) const
{
#if defined(_WIN32)
    _aligned_free(block);
#else
    std::free(block);
#endif
}

LargeBlock AllocateLargeBlock(std::size_t bytes)
{
    // Example: 5 MiB becomes 6 MiB and 0 becomes 2 MiB. A whole multiple also meets
    // aligned_alloc's rule that the size be a multiple of the alignment.
    const std::size_t size = (std::max<std::size_t>(bytes, 1) + LargePage - 1) / LargePage * LargePage;
#if defined(_WIN32)
    void *block = _aligned_malloc(size, LargePage);
#else
    void *block = std::aligned_alloc(LargePage, size);
#endif
    if (!block)
        throw std::bad_alloc();
#if defined(MADV_HUGEPAGE)
    if (size >= LargeBlockMinimum)
        madvise(block, size, MADV_HUGEPAGE);
#endif
    return LargeBlock(block);
}

void PrefaultForWrite(void *block, std::size_t bytes)
{
#if defined(MADV_POPULATE_WRITE)
    if (!block || bytes < PrefaultMinimum)
        return;
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pageSize <= 0)
        return;
    const auto page = static_cast<std::uintptr_t>(pageSize);
    // Whole pages inside the block only: the edges may be shared with
    // other allocations.
    const auto first = (reinterpret_cast<std::uintptr_t>(block) + page - 1) / page * page;
    // With 4096-byte pages, a block at 0x1010 of 100000 bytes populates 0x2000 up to 0x19000,
    // which is 94208 bytes.
    const auto end = (reinterpret_cast<std::uintptr_t>(block) + bytes) / page * page;
    // A refusal (an older kernel) leaves the pages to come one by one.
    if (end > first)
        madvise(reinterpret_cast<void *>(first), end - first, MADV_POPULATE_WRITE);
#else
    (void)block;
    (void)bytes;
#endif
}

} // namespace rtl
