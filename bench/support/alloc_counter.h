// Counts heap allocations made by the benchmark process (global operator new replaced).
#pragma once

#include <cstdint>

namespace apex::bench {

/// Allocations since the process started; take the difference around the code measured.
uint64_t AllocationCount();

/// While on, every allocation also writes its size and the stack that made it to stderr
/// (addresses with their module offsets; `addr2line -f -C -e MODULE OFFSET` names them).
void TraceAllocations(bool on);

/// While on, allocations the GL driver's code asks for are also counted apart
/// (DriverAllocationCount): a software driver compiles shaders and builds its buffers with the
/// same heap as the game.
void SortOutDriverAllocations(bool on);
uint64_t DriverAllocationCount();

/// Whether the environment asks for the steady-state allocations to be traced
/// (APEX_BENCH_TRACE_ALLOCS=1).
bool AllocationTraceWanted();

}  // namespace apex::bench
