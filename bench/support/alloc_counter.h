// Counts heap allocations made by the benchmark process (global operator new replaced).
#pragma once

#include <cstdint>

namespace apex::bench {

/// Allocations since the process started; take the difference around the code measured.
uint64_t AllocationCount();

}  // namespace apex::bench
