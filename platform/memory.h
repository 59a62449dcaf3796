#pragma once
// What the machine offers in memory, so that a large computation can refuse
// politely instead of being killed by the system once its pages are touched.

#include <cstdint>

namespace rtl {

// Bytes of physical memory; 0 when the system does not tell.
std::uint64_t PhysicalMemoryBytes();

} // namespace rtl
