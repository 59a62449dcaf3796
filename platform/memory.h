#pragma once
// What the machine offers in memory, so that a large computation can refuse
// politely instead of being killed by the system once its pages are touched.

#include <cstddef>
#include <cstdint>
#include <memory>

namespace rtl {

// Bytes of physical memory; 0 when the system does not tell.
std::uint64_t PhysicalMemoryBytes();

struct LargeBlockFree {
    void operator()(void *block) const;
};
using LargeBlock = std::unique_ptr<void, LargeBlockFree>;

// An uninitialised block for a large working table, on large pages where
// the system offers them (far fewer page faults when it is first written).
// Throws std::bad_alloc when there is no memory.
LargeBlock AllocateLargeBlock(std::size_t bytes);

// Makes the pages of a fresh block that is about to be filled whole present
// in one step rather than one fault at a time as they are first written.
// Where a fault is dear (a virtual machine takes tens of microseconds for
// each) this is most of what reading a file into new memory costs. Does
// nothing where the system has no such request, and for small blocks.
void PrefaultForWrite(void *block, std::size_t bytes);

} // namespace rtl
