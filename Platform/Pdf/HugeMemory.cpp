// Huge-memory blocks: kernel memory (reserved against the kernel's limit)
// for ordinary sizes, a shared mapping of an unlinked temporary file for the
// rest, so a block may be larger than memory. Every block is one run.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>

#include "vkkrn_memory.h"
#include "vkpdf.h"

namespace {

constexpr uint32_t kHugeBlockTag = 0x424D4856;  // "VHMB"
constexpr uint64_t kDefaultFileThreshold = uint64_t(256) << 20;
constexpr uint64_t kLargestBlock = uint64_t(1) << 46;

enum HugeBlockKind : uint32_t { kHugeKernel = 1, kHugeFile = 2, kHugeCaller = 3 };

std::atomic<uint64_t> g_fileThreshold{kDefaultFileThreshold};
std::atomic<int64_t> g_liveBlocks{0};
thread_local uint64_t t_windowCap = 0;

uint64_t RoundToPages(uint64_t size) {
  const uint64_t page = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
  return (size + page - 1) / page * page;
}

// An unlinked file in the temporary folder: it vanishes with its mapping.
int OpenUnlinkedTempFile() {
  const char* dir = getenv("TMPDIR");
  if (!dir || !*dir) dir = "/tmp";
  int fd = open(dir, O_TMPFILE | O_RDWR | O_EXCL | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
  std::string name = std::string(dir) + "/vkhugeXXXXXX";
  fd = mkostemp(name.data(), O_CLOEXEC);
  if (fd >= 0) unlink(name.c_str());
  return fd;
}

uint8_t* MapFileBacked(uint64_t mapped, int* status) {
  const int fd = OpenUnlinkedTempFile();
  if (fd < 0) {
    *status = VK_ERR_FILE_CREATE;
    return nullptr;
  }
  void* p = MAP_FAILED;
  if (ftruncate(fd, static_cast<off_t>(mapped)) == 0)
    p = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  const int err = errno;
  close(fd);
  if (p == MAP_FAILED) {
    *status = err == ENOSPC || err == EFBIG ? VK_ERR_FILE_WRITE : VK_ERR_NO_MEMORY;
    return nullptr;
  }
  return static_cast<uint8_t*>(p);
}

// Freed kernel mappings kept for the next block of the same size: a caller
// taking band after band would otherwise fault in every page of each anew.
// At most four, below 16 MiB together (a page-high band at screen or print
// resolution, or a few small bands), so the resident size grows by at most
// one such band; they hold no reservation, and none is kept under a memory
// limit, where they would count against every other consumer.
constexpr int kCachedMappings = 4;
constexpr uint64_t kCachedMappingBytes = uint64_t(16) << 20;
constexpr uint64_t kCachedMappingLimit = kCachedMappingBytes;
struct CachedMapping {
  uint8_t* bytes;
  uint64_t mapped;
};
std::mutex g_cacheLock;
CachedMapping g_cache[kCachedMappings] = {};
uint64_t g_cachedBytes = 0;

uint8_t* TakeCachedMapping(uint64_t mapped) {
  std::lock_guard<std::mutex> hold(g_cacheLock);
  for (CachedMapping& c : g_cache) {
    if (c.bytes && c.mapped == mapped) {
      uint8_t* bytes = c.bytes;
      c.bytes = nullptr;
      g_cachedBytes -= mapped;
      return bytes;
    }
  }
  return nullptr;
}

bool CacheMapping(uint8_t* bytes, uint64_t mapped) {
  if (V_GetMemoryLimit() > 0 || mapped >= kCachedMappingLimit) return false;
  std::lock_guard<std::mutex> hold(g_cacheLock);
  if (g_cachedBytes + mapped > kCachedMappingBytes) return false;
  for (CachedMapping& c : g_cache) {
    if (!c.bytes) {
      c = {bytes, mapped};
      g_cachedBytes += mapped;
      return true;
    }
  }
  return false;
}

uint8_t* MapKernelMemory(uint64_t mapped, int* status) {
  const int granted = V_ManageMemory(VK_MEM_RESERVE, static_cast<intptr_t>(mapped), 0);
  if (granted != VK_SUCCESS) {
    *status = granted;
    return nullptr;
  }
  if (uint8_t* reused = TakeCachedMapping(mapped)) {
    memset(reused, 0, mapped);
    return reused;
  }
  void* p = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) {
    V_ManageMemory(VK_MEM_RELEASE, static_cast<intptr_t>(mapped), 0);
    *status = VK_ERR_NO_MEMORY;
    return nullptr;
  }
  return static_cast<uint8_t*>(p);
}

PdfHugeMemoryBlock* LiveBlock(void* handle) {
  auto* block = static_cast<PdfHugeMemoryBlock*>(handle);
  return block && block->tag == kHugeBlockTag ? block : nullptr;
}

}  // namespace

VK_API(void*) V_PdfHugeMemoryAlloc(uint64_t size, int* status) {
  int ignored = 0;
  if (!status) status = &ignored;
  if (size > kLargestBlock) {
    *status = VK_ERR_NO_MEMORY;
    return nullptr;
  }
  auto* block = new (std::nothrow) PdfHugeMemoryBlock{};
  if (!block) {
    *status = VK_ERR_NO_MEMORY;
    return nullptr;
  }
  block->size = size;
  if (size > 0) {
    const uint64_t mapped = RoundToPages(size);
    const bool onFile = size >= g_fileThreshold.load(std::memory_order_relaxed);
    block->bytes = onFile ? MapFileBacked(mapped, status) : MapKernelMemory(mapped, status);
    if (!block->bytes) {
      delete block;
      return nullptr;
    }
    block->mapped = mapped;
    block->kind = onFile ? kHugeFile : kHugeKernel;
  } else {
    block->kind = kHugeKernel;
  }
  block->tag = kHugeBlockTag;
  g_liveBlocks.fetch_add(1, std::memory_order_relaxed);
  *status = VK_SUCCESS;
  return block;
}

VK_API(void*) V_PdfHugeMemoryCreateFromPtr(void* bytes, uint64_t size, int) {
  if (!bytes && size > 0) return nullptr;
  auto* block = new (std::nothrow) PdfHugeMemoryBlock{};
  if (!block) return nullptr;
  block->bytes = static_cast<uint8_t*>(bytes);
  block->size = size;
  block->kind = kHugeCaller;
  block->tag = kHugeBlockTag;
  g_liveBlocks.fetch_add(1, std::memory_order_relaxed);
  return block;
}

VK_API(int) V_PdfHugeMemoryAccess(void* handle, void** window, uint64_t offset, uint64_t minimum,
                                  uint64_t* available) {
  PdfHugeMemoryBlock* block = LiveBlock(handle);
  if (!block || !window || offset >= block->size) return VK_ERR_INVALID_PARAMETER;
  const uint64_t rest = block->size - offset;
  uint64_t grant = rest;
  // The test cap narrows windows but never below the minimum asked.
  if (t_windowCap > 0 && grant > t_windowCap) grant = t_windowCap < minimum ? minimum : t_windowCap;
  if (grant > rest) grant = rest;
  *window = block->bytes + offset;
  if (available) *available = grant;
  return VK_SUCCESS;
}

VK_API(void) V_PdfHugeMemoryFree(void* handle) {
  PdfHugeMemoryBlock* block = LiveBlock(handle);
  if (!block) return;
  if (block->kind != kHugeCaller && block->bytes) {
    if (block->kind != kHugeKernel || !CacheMapping(block->bytes, block->mapped)) munmap(block->bytes, block->mapped);
    if (block->kind == kHugeKernel) V_ManageMemory(VK_MEM_RELEASE, static_cast<intptr_t>(block->mapped), 0);
  }
  block->tag = 0;
  delete block;
  g_liveBlocks.fetch_sub(1, std::memory_order_relaxed);
}

VK_API(void) V_PdfHugeMemorySetWindowCap(uint64_t bytes) { t_windowCap = bytes; }

VK_API(void) V_PdfHugeMemorySetFileThreshold(uint64_t bytes) {
  g_fileThreshold.store(bytes ? bytes : kDefaultFileThreshold, std::memory_order_relaxed);
}

VK_API(int64_t) V_PdfHugeMemoryLiveBlocks(void) { return g_liveBlocks.load(std::memory_order_relaxed); }
