// Replaces the global allocation functions with counting ones for the benchmark programs.
#include "support/alloc_counter.h"

#include <execinfo.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<uint64_t> allocations{0};
std::atomic<bool> tracing{false};
thread_local bool inTrace = false;

/// Writes the caller's stack to stderr (no heap use: backtrace was warmed up when tracing began).
void TraceStack(std::size_t size) {
  if (inTrace) return;
  inTrace = true;
  char line[64];
  int n = 0;
  const char* head = "-- allocation of ";
  while (head[n]) line[n] = head[n], ++n;
  char digits[24];
  int d = 0;
  do digits[d++] = static_cast<char>('0' + size % 10), size /= 10; while (size && d < 24);
  while (d) line[n++] = digits[--d];
  line[n++] = '\n';
  (void)!write(2, line, static_cast<size_t>(n));
  void* frames[24];
  int depth = backtrace(frames, 24);
  backtrace_symbols_fd(frames, depth, 2);
  inTrace = false;
}

void Count(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (tracing.load(std::memory_order_relaxed)) TraceStack(size);
}

void* Allocate(std::size_t size) {
  Count(size);
  if (size == 0) size = 1;
  if (void* p = std::malloc(size)) return p;
  throw std::bad_alloc();
}

void* AllocateAligned(std::size_t size, std::align_val_t align) {
  Count(size);
  std::size_t a = static_cast<std::size_t>(align);
  std::size_t rounded = (size + a - 1) / a * a;
  if (rounded == 0) rounded = a;
  if (void* p = std::aligned_alloc(a, rounded)) return p;
  throw std::bad_alloc();
}
}  // namespace

namespace apex::bench {
uint64_t AllocationCount() { return allocations.load(std::memory_order_relaxed); }

void TraceAllocations(bool on) {
  if (on) {
    // The first backtrace loads the unwinder, which allocates: done here, not inside a trace.
    void* frames[2];
    inTrace = true;
    backtrace(frames, 2);
    inTrace = false;
  }
  tracing.store(on, std::memory_order_relaxed);
}

bool AllocationTraceWanted() {
  const char* wanted = std::getenv("APEX_BENCH_TRACE_ALLOCS");
  return wanted && *wanted && *wanted != '0';
}
}  // namespace apex::bench

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, std::align_val_t a) { return AllocateAligned(size, a); }
void* operator new[](std::size_t size, std::align_val_t a) { return AllocateAligned(size, a); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
