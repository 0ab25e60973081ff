// Kernel blocks: one allocator behind the local, global, handle and buffer
// families, so any free call releases any block. A 16-byte head keeps the
// size for accounting and the limit; alignment stays that of malloc.
#include "vkkrn_memory.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace {

struct alignas(16) BlockHead {
  size_t size;
  uint64_t magic;
};
static_assert(sizeof(BlockHead) == 16, "block head keeps 16-byte alignment");

constexpr uint64_t kLiveMagic = 0x4b524e424c4f434bull;  // "KRNBLOCK"
constexpr uint64_t kDeadMagic = 0x4445414442424c4bull;

std::atomic<int64_t> g_bytes{0};
std::atomic<int64_t> g_blocks{0};
std::atomic<int64_t> g_reserved{0};
std::atomic<int64_t> g_limit{0};

BlockHead* HeadOf(const void* block) {
  return reinterpret_cast<BlockHead*>(const_cast<char*>(static_cast<const char*>(block)) -
                                      sizeof(BlockHead));
}

// Charges size bytes; false when the limit would be passed.
bool Charge(size_t size) {
  const int64_t limit = g_limit.load(std::memory_order_relaxed);
  const int64_t before = g_bytes.fetch_add(static_cast<int64_t>(size), std::memory_order_relaxed);
  if (limit > 0 &&
      before + static_cast<int64_t>(size) + g_reserved.load(std::memory_order_relaxed) > limit) {
    g_bytes.fetch_sub(static_cast<int64_t>(size), std::memory_order_relaxed);
    return false;
  }
  return true;
}

void Uncharge(size_t size) { g_bytes.fetch_sub(static_cast<int64_t>(size), std::memory_order_relaxed); }

void* Allocate(size_t size, bool zero) {
  if (size > (SIZE_MAX >> 1) || !Charge(size)) return nullptr;
  void* raw = zero ? calloc(1, size + sizeof(BlockHead)) : malloc(size + sizeof(BlockHead));
  if (!raw) {
    Uncharge(size);
    return nullptr;
  }
  auto* head = static_cast<BlockHead*>(raw);
  head->size = size;
  head->magic = kLiveMagic;
  g_blocks.fetch_add(1, std::memory_order_relaxed);
  return head + 1;
}

void Release(void* block) {
  if (!block) return;
  BlockHead* head = HeadOf(block);
  if (head->magic != kLiveMagic) abort();  // double free or foreign pointer
  head->magic = kDeadMagic;
  Uncharge(head->size);
  g_blocks.fetch_sub(1, std::memory_order_relaxed);
  free(head);
}

void* Resize(void* block, size_t oldSize, size_t newSize, bool zeroTail) {
  if (!block) return Allocate(newSize, zeroTail);
  if (newSize > (SIZE_MAX >> 1)) return nullptr;
  BlockHead* head = HeadOf(block);
  if (head->magic != kLiveMagic) abort();
  const size_t had = head->size;
  if (newSize > had && !Charge(newSize - had)) return nullptr;
  auto* moved = static_cast<BlockHead*>(realloc(head, newSize + sizeof(BlockHead)));
  if (!moved) {
    if (newSize > had) Uncharge(newSize - had);
    return nullptr;
  }
  if (newSize < had) Uncharge(had - newSize);
  moved->size = newSize;
  if (zeroTail) {
    // Zero from what the caller says it had, clamped to the real old size.
    const size_t from = oldSize < had ? oldSize : had;
    if (newSize > from) memset(reinterpret_cast<char*>(moved + 1) + from, 0, newSize - from);
  }
  return moved + 1;
}

bool Multiply(size_t count, size_t size, size_t* bytes) {
  return !__builtin_mul_overflow(count, size, bytes);
}

}  // namespace

void* V_LocalAlloc(size_t count, size_t elementSize, int, const char*) {
  size_t bytes;
  return Multiply(count, elementSize, &bytes) ? Allocate(bytes, false) : nullptr;
}

void* V_LocalAllocInit(size_t count, size_t elementSize, int, const char*) {
  size_t bytes;
  return Multiply(count, elementSize, &bytes) ? Allocate(bytes, true) : nullptr;
}

void* V_LocalRealloc(void* block, size_t newSize, int, const char*) {
  return Resize(block, 0, newSize, false);
}

void* V_LocalReallocInit(void* block, size_t oldSize, size_t newSize, int, const char*) {
  return Resize(block, oldSize, newSize, true);
}

void V_LocalFree(void* block, int, const char*) { Release(block); }

size_t V_LocalSize(const void* block) { return block ? HeadOf(block)->size : 0; }

VKHANDLE V_GlobalAlloc(uint32_t flags, size_t size) {
  return Allocate(size, (flags & VK_GMEM_ZEROINIT) != 0);
}

void* V_GlobalAllocInit(size_t size, int, const char*) { return Allocate(size, true); }
void V_GlobalFree(void* block) { Release(block); }
void* WinGlobalLock(VKHANDLE block) { return block; }
int WinGlobalUnlock(VKHANDLE block) { return block ? VK_SUCCESS : VK_FALSE_OR_NOT_FOUND; }
void* V_OsLockHandle(VKHANDLE block) { return block; }
void V_OsFreeHandle(VKHANDLE block) { Release(block); }
void V_FreeBuffer(void* buffer) { Release(buffer); }

int V_ManageMemory(int request, intptr_t size, intptr_t) {
  const int64_t limit = g_limit.load(std::memory_order_relaxed);
  switch (request) {
    case VK_MEM_RESERVE: {
      if (size < 0) return VK_ERR_INVALID_PARAMETER;
      const int64_t before = g_reserved.fetch_add(size, std::memory_order_relaxed);
      if (limit > 0 && before + size + g_bytes.load(std::memory_order_relaxed) > limit) {
        g_reserved.fetch_sub(size, std::memory_order_relaxed);
        return VK_ERR_MEMORY_LIMIT;
      }
      return VK_SUCCESS;
    }
    case VK_MEM_RELEASE: {
      if (size < 0) return VK_ERR_INVALID_PARAMETER;
      int64_t cur = g_reserved.load(std::memory_order_relaxed);
      int64_t next;
      do {
        next = cur > size ? cur - size : 0;
      } while (!g_reserved.compare_exchange_weak(cur, next, std::memory_order_relaxed));
      return VK_SUCCESS;
    }
    case VK_MEM_REPORT_FAILURE: {
      const int64_t need = size > 0 ? size : 0;
      if (limit > 0 && g_bytes.load(std::memory_order_relaxed) +
                               g_reserved.load(std::memory_order_relaxed) + need > limit)
        return VK_ERR_MEMORY_LIMIT;
      return VK_SUCCESS;
    }
    default:
      return VK_ERR_INVALID_PARAMETER;
  }
}

int V_SetMemoryLimit(int64_t bytes) {
  if (bytes < 0) return VK_ERR_INVALID_PARAMETER;
  g_limit.store(bytes, std::memory_order_relaxed);
  return VK_SUCCESS;
}

int64_t V_GetMemoryLimit(void) { return g_limit.load(std::memory_order_relaxed); }

int64_t V_IntGetMaximumConventionalMemorySize(int) {
  const int64_t limit = g_limit.load(std::memory_order_relaxed);
  if (limit > 0) return limit;
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long page = sysconf(_SC_PAGESIZE);
  return pages > 0 && page > 0 ? static_cast<int64_t>(pages) * page : INT64_C(1) << 31;
}

int64_t V_GetMemoryBlockCount(void) { return g_blocks.load(std::memory_order_relaxed); }
int64_t V_GetMemoryInUse(void) { return g_bytes.load(std::memory_order_relaxed); }
int64_t V_GetMemoryReserved(void) { return g_reserved.load(std::memory_order_relaxed); }
