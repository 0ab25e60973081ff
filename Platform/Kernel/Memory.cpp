// Kernel blocks: one allocator behind the local, global, handle and buffer
// families, so any free call releases any block. A 16-byte head keeps the
// size for accounting and the limit; alignment stays that of malloc.
// Counters are per thread so the hot path has no locked instruction.
// Large blocks (page bitmaps) are kept for reuse after a free: a fresh one
// costs a page fault per 4 KB and the free gives it back to the system.
// Small freed blocks wait in their thread's lists for the next request of
// their size class: the engines make and free hundreds of thousands of small
// records a page, and the C library's own cache holds seven of a size.
#include "vkkrn_memory.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define VK_KEEP_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define VK_KEEP_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#define VK_KEEP_ASAN 1
#else
#define VK_KEEP_POISON(p, n) ((void)(p), (void)(n))
#define VK_KEEP_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace {

struct alignas(16) BlockHead {
  size_t size;
  uint64_t magic;
};
static_assert(sizeof(BlockHead) == 16, "block head keeps 16-byte alignment");

constexpr uint64_t kLiveMagic = 0x4b524e424c4f434bull;  // "KRNBLOCK"
constexpr uint64_t kDeadMagic = 0x4445414442424c4bull;

// Small blocks: class i holds blocks of up to (i + 1) * 16 bytes, head
// included, and every small block's storage is its class's full size, so a
// freed block serves any later request of its class.
namespace small_blocks {

constexpr size_t kStep = 16;
constexpr size_t kMaxTotal = 1024;
constexpr int kClasses = static_cast<int>(kMaxTotal / kStep);
constexpr uint32_t kMaxPerClass = 4096;
constexpr size_t kMaxThreadBytes = size_t{1} << 20;  // cached by one thread

inline bool Small(size_t total) { return total <= kMaxTotal; }
inline int ClassOf(size_t total) { return static_cast<int>((total - 1) / kStep); }
inline size_t Storage(size_t total) { return (total + kStep - 1) & ~(kStep - 1); }

// While cached, a block's size field links the list; its magic stays dead.
inline BlockHead* NextOf(const BlockHead* head) {
  BlockHead* next;
  memcpy(&next, &head->size, sizeof next);
  return next;
}
inline void SetNext(BlockHead* head, BlockHead* next) { memcpy(&head->size, &next, sizeof next); }
static_assert(sizeof(BlockHead*) <= sizeof(size_t), "a link fits the size field");

// Under AddressSanitizer the storage past the caller's bytes, and a cached
// block's bytes, stay unaddressable.
inline void Expose(BlockHead* head, size_t size, size_t storage) {
#if defined(VK_KEEP_ASAN)
  VK_KEEP_UNPOISON(head, sizeof(BlockHead) + size);
  VK_KEEP_POISON(reinterpret_cast<char*>(head + 1) + size, storage - sizeof(BlockHead) - size);
#else
  (void)head, (void)size, (void)storage;
#endif
}

}  // namespace small_blocks

std::atomic<int64_t> g_reserved{0};
std::atomic<int64_t> g_limit{0};

// Bytes and blocks are counted per thread without locked instructions (the
// owner alone writes its counters); queries and the limit sum them.
struct Counters {
  std::atomic<int64_t> bytes{0};
  std::atomic<int64_t> blocks{0};
  bool shared = false;  // written by several threads: use atomic adds; no cache

  // Freed small blocks, the owner's alone. Outside the accounting: a cached
  // block is not in use.
  BlockHead* cached[small_blocks::kClasses] = {};
  uint32_t cachedCount[small_blocks::kClasses] = {};
  size_t cachedBytes = 0;

  BlockHead* TakeSmall(int cls) {
    BlockHead* head = cached[cls];
    if (!head) return nullptr;
    cached[cls] = small_blocks::NextOf(head);
    --cachedCount[cls];
    cachedBytes -= (static_cast<size_t>(cls) + 1) * small_blocks::kStep;
    return head;
  }

  bool KeepSmall(BlockHead* head, int cls) {
#if defined(VK_KEEP_ASAN)
    // Under AddressSanitizer every free goes to its quarantine, so a block
    // used after its free is caught.
    (void)head, (void)cls;
    return false;
#endif
    const size_t storage = (static_cast<size_t>(cls) + 1) * small_blocks::kStep;
    if (shared || cachedCount[cls] >= small_blocks::kMaxPerClass ||
        cachedBytes + storage > small_blocks::kMaxThreadBytes)
      return false;
    small_blocks::SetNext(head, cached[cls]);
    cached[cls] = head;
    ++cachedCount[cls];
    cachedBytes += storage;
    return true;
  }

  // Gives every cached block back to the C library (the thread is ending).
  void DropSmall() {
    for (int cls = 0; cls < small_blocks::kClasses; ++cls)
      while (BlockHead* head = TakeSmall(cls)) free(head);
  }

  void Add(int64_t b, int64_t n) {
    if (shared) {
      bytes.fetch_add(b, std::memory_order_relaxed);
      blocks.fetch_add(n, std::memory_order_relaxed);
    } else {
      bytes.store(bytes.load(std::memory_order_relaxed) + b, std::memory_order_relaxed);
      blocks.store(blocks.load(std::memory_order_relaxed) + n, std::memory_order_relaxed);
    }
  }
};

struct CounterRegistry {
  std::mutex mutex;
  std::vector<Counters*> live;
  Counters retired;  // threads that ended, and frees after a thread's end
  CounterRegistry() { retired.shared = true; }
};

CounterRegistry& Registry() {
  static auto* registry = new CounterRegistry();  // used until the very end
  return *registry;
}

// Initial-exec: one pointer of static TLS keeps the hot path free of calls.
__attribute__((tls_model("initial-exec"))) thread_local Counters* t_counters = nullptr;

// Folds a finished thread's counts into the retired ones.
struct CountersOwner {
  Counters* counters;
  ~CountersOwner() {
    counters->DropSmall();
    CounterRegistry& r = Registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.live.erase(std::find(r.live.begin(), r.live.end(), counters));
    r.retired.Add(counters->bytes.load(), counters->blocks.load());
    delete counters;
    t_counters = &r.retired;
  }
};

Counters* RegisterThread() {
  CounterRegistry& r = Registry();
  auto* c = new (std::nothrow) Counters();
  if (!c) return &r.retired;
  {
    std::lock_guard<std::mutex> lock(r.mutex);
    try {
      r.live.push_back(c);
    } catch (...) {
      delete c;
      return &r.retired;
    }
  }
  static thread_local CountersOwner owner{c};
  t_counters = c;
  return c;
}

inline Counters& Mine() {
  Counters* c = t_counters;
  return __builtin_expect(c != nullptr, 1) ? *c : *RegisterThread();
}

struct Totals {
  int64_t bytes = 0, blocks = 0;
};

Totals Sum() {
  CounterRegistry& r = Registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  Totals t{r.retired.bytes.load(std::memory_order_relaxed),
           r.retired.blocks.load(std::memory_order_relaxed)};
  for (const Counters* c : r.live) {
    t.bytes += c->bytes.load(std::memory_order_relaxed);
    t.blocks += c->blocks.load(std::memory_order_relaxed);
  }
  return t;
}

BlockHead* HeadOf(const void* block) {
  return reinterpret_cast<BlockHead*>(const_cast<char*>(static_cast<const char*>(block)) -
                                      sizeof(BlockHead));
}

// With a limit set, growth is checked against the sum of every thread's
// bytes (a slower path, taken only then).
bool WithinLimit(size_t growth) {
  const int64_t limit = g_limit.load(std::memory_order_relaxed);
  if (limit <= 0) return true;
  return Sum().bytes + static_cast<int64_t>(growth) +
             g_reserved.load(std::memory_order_relaxed) <= limit;
}

// Freed large blocks waiting for a request of about their size. Outside the
// accounting: a kept block is not in use.
namespace kept_blocks {

constexpr size_t kMinBytes = size_t{1} << 20;
constexpr size_t kMaxBytes = size_t{64} << 20;
constexpr size_t kMaxKeptBytes = size_t{96} << 20;
constexpr int kSlots = 4;

struct Store {
  std::mutex mutex;
  BlockHead* blocks[kSlots] = {};
  size_t sizes[kSlots] = {};  // the size each block was allocated for
};

Store& Kept() {
  static auto* store = new Store();  // used until the very end
  return *store;
}

bool Keepable(size_t size) { return size >= kMinBytes && size <= kMaxBytes; }

// A kept block of size..size + size/8 bytes, or null.
BlockHead* Take(size_t size) {
  Store& store = Kept();
  std::lock_guard<std::mutex> lock(store.mutex);
  for (int i = 0; i < kSlots; ++i) {
    if (!store.blocks[i] || store.sizes[i] < size || store.sizes[i] - size > size / 8) continue;
    BlockHead* head = store.blocks[i];
    VK_KEEP_UNPOISON(head, store.sizes[i] + sizeof(BlockHead));
    store.blocks[i] = nullptr;
    return head;
  }
  return nullptr;
}

// Keeps a freed block in an empty slot, else in place of a smaller one;
// what is not kept is freed.
void Give(BlockHead* head, size_t size) {
  Store& store = Kept();
  BlockHead* drop = head;
  {
    std::lock_guard<std::mutex> lock(store.mutex);
    int slot = -1;
    for (int i = 0; i < kSlots; ++i) {
      if (!store.blocks[i]) {
        slot = i;
        break;
      }
      if (store.sizes[i] < size && (slot < 0 || store.sizes[i] < store.sizes[slot])) slot = i;
    }
    size_t others = 0;
    for (int i = 0; i < kSlots; ++i)
      if (i != slot && store.blocks[i]) others += store.sizes[i];
    if (slot >= 0 && others + size <= kMaxKeptBytes) {
      drop = store.blocks[slot];
      if (drop) VK_KEEP_UNPOISON(drop, store.sizes[slot] + sizeof(BlockHead));
      store.blocks[slot] = head;
      store.sizes[slot] = size;
      VK_KEEP_POISON(head, size + sizeof(BlockHead));
    }
  }
  free(drop);
}

}  // namespace kept_blocks

void* Allocate(size_t size, bool zero) {
  if (size > (SIZE_MAX >> 1) || !WithinLimit(size)) return nullptr;
  Counters& mine = Mine();
  const size_t total = size + sizeof(BlockHead);
  BlockHead* head;
  if (small_blocks::Small(total)) {
    // Small zeroed blocks: malloc and memset. This C library's calloc skips
    // its per-thread cache, so the engine's small records would each take
    // the arena's slow path.
    const int cls = small_blocks::ClassOf(total);
    const size_t storage = (static_cast<size_t>(cls) + 1) * small_blocks::kStep;
    head = mine.TakeSmall(cls);
    if (!head) {
      void* raw = malloc(storage);
      if (!raw) return nullptr;
      asm("" : "+r"(raw));  // else the compiler folds malloc and memset back into calloc
      head = static_cast<BlockHead*>(raw);
    }
    small_blocks::Expose(head, size, storage);
    if (zero) memset(head + 1, 0, size);
  } else {
    // Large blocks keep calloc's fresh zero pages.
    void* raw = nullptr;
    if (kept_blocks::Keepable(size) && (raw = kept_blocks::Take(size)) != nullptr) {
      if (zero) memset(static_cast<BlockHead*>(raw) + 1, 0, size);
    } else {
      raw = zero ? calloc(1, total) : malloc(total);
    }
    if (!raw) return nullptr;
    head = static_cast<BlockHead*>(raw);
  }
  head->size = size;
  head->magic = kLiveMagic;
  mine.Add(static_cast<int64_t>(size), 1);
  return head + 1;
}

void Release(void* block) {
  if (!block) return;
  BlockHead* head = HeadOf(block);
  if (head->magic != kLiveMagic) abort();  // double free or foreign pointer
  head->magic = kDeadMagic;
  const size_t size = head->size;
  Counters& mine = Mine();
  mine.Add(-static_cast<int64_t>(size), -1);
  const size_t total = size + sizeof(BlockHead);
  if (small_blocks::Small(total)) {
    const int cls = small_blocks::ClassOf(total);
    if (mine.KeepSmall(head, cls)) return;
    VK_KEEP_UNPOISON(head, (static_cast<size_t>(cls) + 1) * small_blocks::kStep);
    free(head);
  } else if (kept_blocks::Keepable(size)) {
    kept_blocks::Give(head, size);
  } else {
    free(head);
  }
}

void* Resize(void* block, size_t oldSize, size_t newSize, bool zeroTail) {
  if (!block) return Allocate(newSize, zeroTail);
  if (newSize > (SIZE_MAX >> 1)) return nullptr;
  BlockHead* head = HeadOf(block);
  if (head->magic != kLiveMagic) abort();
  const size_t had = head->size;
  if (newSize > had && !WithinLimit(newSize - had)) return nullptr;
  const size_t hadTotal = had + sizeof(BlockHead), total = newSize + sizeof(BlockHead);
  BlockHead* moved = head;
  if (small_blocks::Small(total) && small_blocks::Small(hadTotal) &&
      small_blocks::ClassOf(total) == small_blocks::ClassOf(hadTotal)) {
    // Same class: the storage already holds it.
    small_blocks::Expose(head, newSize, small_blocks::Storage(total));
  } else {
    // A small block keeps its class's full storage.
    const size_t storage = small_blocks::Small(total) ? small_blocks::Storage(total) : total;
    if (small_blocks::Small(hadTotal)) VK_KEEP_UNPOISON(head, small_blocks::Storage(hadTotal));
    moved = static_cast<BlockHead*>(realloc(head, storage));
    if (!moved) {
      if (small_blocks::Small(hadTotal))
        small_blocks::Expose(head, had, small_blocks::Storage(hadTotal));
      return nullptr;
    }
    if (small_blocks::Small(total)) small_blocks::Expose(moved, newSize, storage);
  }
  Mine().Add(static_cast<int64_t>(newSize) - static_cast<int64_t>(had), 0);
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
      if (limit > 0 && before + size + Sum().bytes > limit) {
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
      if (limit > 0 && Sum().bytes + g_reserved.load(std::memory_order_relaxed) + need > limit)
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

int64_t V_GetMemoryBlockCount(void) { return Sum().blocks; }
int64_t V_GetMemoryInUse(void) { return Sum().bytes; }
int64_t V_GetMemoryReserved(void) { return g_reserved.load(std::memory_order_relaxed); }
