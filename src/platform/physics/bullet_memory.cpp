// Size-class free lists in front of malloc for Bullet; blocks are never returned to the system.
// Bullet's requests come here with their size and alignment as asked (its arrays grow by
// doubling, to powers of two), and a class holds payloads of up to a power of two beside its
// header, so such an array fills its block instead of taking one twice its size.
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

constexpr int kClasses = 8;  // payloads of 64 B .. 8 KB
constexpr size_t kSmallest = 64;
constexpr size_t kHeader = alignof(std::max_align_t);  // keeps the payload aligned like malloc
/// Header class of a block from malloc of its own; of one aligned beyond the header's alignment
/// (its own start follows the class).
constexpr int kOwnBlock = -1;
constexpr int kOverAligned = -2;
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

int ClassOf(size_t size) {
  size_t payload = kSmallest;
  for (int c = 0; c < kClasses; ++c, payload <<= 1)
    if (size <= payload) return c;
  return kOwnBlock;
}

void* Allocate(size_t size) {
  Pool& pool = ThePool();
  size_t total = size + kHeader;
  int c = ClassOf(size);
  unsigned char* block = nullptr;
  if (c >= 0) {
    // Its own class first, else a free block of a larger one (it goes back to that class):
    // what building the track let go serves the arrays that grow during the race.
    std::lock_guard<std::mutex> lock(pool.mutex);
    for (int k = c; k < kClasses && !block; ++k) {
      if (FreeBlock* f = pool.free[k]) {
        pool.free[k] = f->next;
        block = reinterpret_cast<unsigned char*>(f);
        c = k;
      }
    }
  }
  if (!block && c >= 0) {
    size_t blockBytes = (kSmallest << c) + kHeader;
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
  if (c == kOverAligned) {
    std::free(*reinterpret_cast<void**>(block + sizeof(void*)));
    return;
  }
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

/// Bullet asks for 16 bytes, the header's alignment; a larger one takes a block of its own.
void* AllocateAligned(size_t size, int alignment) {
  auto align = static_cast<size_t>(std::max(alignment, 1));
  if (align <= kHeader) return Allocate(size);
  auto* own = static_cast<unsigned char*>(std::malloc(size + kHeader + align));
  if (!own) throw std::bad_alloc();
  ThePool().systemAllocations.fetch_add(1, std::memory_order_relaxed);
  auto start = reinterpret_cast<uintptr_t>(own) + kHeader;
  unsigned char* payload = own + ((start + align - 1) / align * align - reinterpret_cast<uintptr_t>(own));
  unsigned char* header = payload - kHeader;
  *reinterpret_cast<int*>(header) = kOverAligned;
  *reinterpret_cast<void**>(header + sizeof(void*)) = own;
  return payload;
}

}  // namespace

void BulletMemory::Install() {
  static const bool installed = [] {
    // Plain requests (btAlloc) and aligned ones, each straight to the pool.
    btAlignedAllocSetCustom(Allocate, Release);
    btAlignedAllocSetCustomAligned(AllocateAligned, Release);
    return true;
  }();
  (void)installed;
}

uint64_t BulletMemory::systemAllocations() {
  return ThePool().systemAllocations.load(std::memory_order_relaxed);
}

}  // namespace apex::physics_internal
