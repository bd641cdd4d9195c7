// CPU time read-outs for the benchmark programs, beside the wall clock Google Benchmark keeps.
#pragma once

namespace apex::bench {

/// CPU seconds the whole process (every thread) has used so far.
double ProcessCpuSeconds();

/// CPU seconds the calling thread has used so far.
double ThreadCpuSeconds();

}  // namespace apex::bench
