// Replaces the global allocation functions with counting ones for the benchmark programs.
#include "support/alloc_counter.h"

#include <dlfcn.h>
#include <execinfo.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {
std::atomic<uint64_t> allocations{0};
std::atomic<bool> tracing{false};
std::atomic<bool> sorting{false};
std::atomic<uint64_t> driverAllocations{0};
thread_local bool inTrace = false;

bool InDriverModule(void* code) {
  Dl_info info{};
  if (!code || !dladdr(code, &info) || !info.dli_fname) return false;
  for (const char* mark : {"LLVM", "_dri.so", "gallium", "mesa", "nvidia", "amdgpu"})
    if (std::strstr(info.dli_fname, mark)) return true;
  return false;
}

/// Code of the C++ library: its own module, or its string and container functions that a
/// program carries itself (and shared libraries then call, too).
bool InLibrary(void* code, Dl_info& info) {
  if (!dladdr(code, &info) || !info.dli_fname) return false;
  if (std::strstr(info.dli_fname, "libstdc++")) return true;
  const char* name = info.dli_sname;
  return name && (std::strncmp(name, "_ZNSt", 5) == 0 || std::strncmp(name, "_ZNKSt", 6) == 0 ||
                  std::strncmp(name, "_ZSt", 4) == 0);
}

/// Whether an allocation was asked for by the GL driver (its shader compiler included): the
/// allocations a software driver makes while drawing are its own, not the game's. Told by the
/// module of the code that called operator new, and where that is a C++ library function (a
/// string or container grown out of line), by the first caller outside the library.
bool FromGraphicsDriver(void* caller) {
  Dl_info info{};
  if (!caller) return false;
  if (!InLibrary(caller, info)) return InDriverModule(caller);
  if (inTrace) return false;
  inTrace = true;
  void* frames[24];
  int depth = backtrace(frames, 24);
  bool driver = false, reached = false;
  for (int i = 0; i < depth; ++i) {
    reached = reached || frames[i] == caller;
    Dl_info at{};
    if (!reached || InLibrary(frames[i], at)) continue;
    driver = InDriverModule(frames[i]);
    break;
  }
  inTrace = false;
  return driver;
}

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

void Count(std::size_t size, void* caller) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (sorting.load(std::memory_order_relaxed) && FromGraphicsDriver(caller))
    driverAllocations.fetch_add(1, std::memory_order_relaxed);
  if (tracing.load(std::memory_order_relaxed)) TraceStack(size);
}

void* Allocate(std::size_t size, void* caller) {
  Count(size, caller);
  if (size == 0) size = 1;
  if (void* p = std::malloc(size)) return p;
  throw std::bad_alloc();
}

void* AllocateAligned(std::size_t size, std::align_val_t align, void* caller) {
  Count(size, caller);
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

void SortOutDriverAllocations(bool on) {
  if (on) {
    // The first backtrace loads the unwinder, which allocates: done here.
    void* frames[2];
    inTrace = true;
    backtrace(frames, 2);
    inTrace = false;
  }
  sorting.store(on, std::memory_order_relaxed);
}

uint64_t DriverAllocationCount() { return driverAllocations.load(std::memory_order_relaxed); }

bool AllocationTraceWanted() {
  const char* wanted = std::getenv("APEX_BENCH_TRACE_ALLOCS");
  return wanted && *wanted && *wanted != '0';
}
}  // namespace apex::bench

void* operator new(std::size_t size) { return Allocate(size, __builtin_return_address(0)); }
void* operator new[](std::size_t size) { return Allocate(size, __builtin_return_address(0)); }
void* operator new(std::size_t size, std::align_val_t a) {
  return AllocateAligned(size, a, __builtin_return_address(0));
}
void* operator new[](std::size_t size, std::align_val_t a) {
  return AllocateAligned(size, a, __builtin_return_address(0));
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
