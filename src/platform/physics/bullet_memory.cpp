// Size-class free lists in front of malloc for Bullet; blocks are never returned to the system.
#include "platform/physics/bullet_memory.h"

#include <LinearMath/btAlignedAllocator.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <mutex>
#include <new>

namespace apex::physics_internal {
namespace {

constexpr int kClasses = 8;  // blocks of 64 B .. 8 KB
constexpr size_t kSmallest = 64;
constexpr size_t kHeader = alignof(std::max_align_t);  // keeps the payload aligned like malloc
/// Blocks of a class come from the system this many bytes at a time (two blocks at least), so
/// the pairs and manifolds a race adds as the field meets new ground and each other fill the
/// lists in a handful of requests.
constexpr size_t kChunkBytes = 32 * 1024;

struct FreeBlock {
  FreeBlock* next;
};

struct Pool {
  std::mutex mutex;
  FreeBlock* free[kClasses] = {};
  std::atomic<uint64_t> systemAllocations{0};
};

/// Never destroyed: Bullet may free blocks during static destruction at exit.
Pool& ThePool() {
  static Pool* pool = new Pool();
  return *pool;
}

int ClassOf(size_t total) {
  size_t block = kSmallest;
  for (int c = 0; c < kClasses; ++c, block <<= 1)
    if (total <= block) return c;
  return -1;
}

void* Allocate(size_t size) {
  Pool& pool = ThePool();
  size_t total = size + kHeader;
  int c = ClassOf(total);
  unsigned char* block = nullptr;
  if (c >= 0) {
    std::lock_guard<std::mutex> lock(pool.mutex);
    if (FreeBlock* f = pool.free[c]) {
      pool.free[c] = f->next;
      block = reinterpret_cast<unsigned char*>(f);
    }
  }
  if (!block && c >= 0) {
    size_t blockBytes = kSmallest << c;
    size_t count = std::max<size_t>(2, kChunkBytes / blockBytes);
    auto* chunk = static_cast<unsigned char*>(std::malloc(count * blockBytes));
    if (!chunk) throw std::bad_alloc();
    pool.systemAllocations.fetch_add(1, std::memory_order_relaxed);
    block = chunk;
    std::lock_guard<std::mutex> lock(pool.mutex);
    for (size_t i = count; i-- > 1;) {
      auto* f = reinterpret_cast<FreeBlock*>(chunk + i * blockBytes);
      f->next = pool.free[c];
      pool.free[c] = f;
    }
  }
  if (!block) {
    block = static_cast<unsigned char*>(std::malloc(total));
    if (!block) throw std::bad_alloc();
    pool.systemAllocations.fetch_add(1, std::memory_order_relaxed);
  }
  *reinterpret_cast<int*>(block) = c;
  return block + kHeader;
}

void Release(void* p) {
  if (!p) return;
  unsigned char* block = static_cast<unsigned char*>(p) - kHeader;
  int c = *reinterpret_cast<int*>(block);
  if (c < 0) {
    std::free(block);
    return;
  }
  Pool& pool = ThePool();
  std::lock_guard<std::mutex> lock(pool.mutex);
  auto* f = reinterpret_cast<FreeBlock*>(block);
  f->next = pool.free[c];
  pool.free[c] = f;
}

}  // namespace

void BulletMemory::Install() {
  static const bool installed = [] {
    btAlignedAllocSetCustom(Allocate, Release);
    return true;
  }();
  (void)installed;
}

uint64_t BulletMemory::systemAllocations() {
  return ThePool().systemAllocations.load(std::memory_order_relaxed);
}

}  // namespace apex::physics_internal
