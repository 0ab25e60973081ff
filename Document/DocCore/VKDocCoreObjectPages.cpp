/*
 * Hands out small blocks from shared 64 KiB pages and frees a page when its last holder lets go. A
 * thread-local pointer names the set that AllocateAnywhere draws from, falling back to the heap
 * when there is none. Blocks may outlive the set that made them, because the page's atomic count,
 * not the set, decides when the memory goes.
 */
#include "VKDocCoreObjectPages.h"

#include <atomic>

#include "vkkrn_memory.h"

#if defined(__SANITIZE_ADDRESS__)
#define VK_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VK_ADDRESS_SANITIZER 1
#endif
#endif

#if defined(VK_ADDRESS_SANITIZER)
#include <sanitizer/asan_interface.h>
#define VK_POISON(block, bytes) ASAN_POISON_MEMORY_REGION(block, bytes)
#define VK_UNPOISON(block, bytes) ASAN_UNPOISON_MEMORY_REGION(block, bytes)
#else
#define VK_POISON(block, bytes) ((void)(block), (void)(bytes))
#define VK_UNPOISON(block, bytes) ((void)(block), (void)(bytes))
#endif

namespace {

constexpr size_t kAlign = 16;
// Large enough that page allocations and tracker entries vanish from the
// cost of a build, small enough that a few survivors pin little memory.
constexpr size_t kPageBytes = 64 * 1024;

// Works because kAlign is a power of two: 1 gives 16, 16 stays 16 and 17 gives 32.
size_t RoundUp(size_t n) { return (n + kAlign - 1) & ~(kAlign - 1); }

thread_local VkObjectPages* t_current = nullptr;

}  // namespace

// The count holds one for every live block, and one for the build while the
// page is its current one.
struct alignas(16) VkObjectPages::Page {
  std::atomic<size_t> live{1};
  size_t bytes = 0;
};

// Each block starts with its page (null for a heap block), so a release
// needs nothing else.
struct alignas(16) VkObjectPages::BlockHead {
  Page* page;
};

// Sets nest as a stack on one thread, so they must be destroyed in reverse order and on the thread
// that made them.
VkObjectPages::VkObjectPages(int line, const char* file) : outer_(t_current), line_(line), file_(file) {
  t_current = this;
}

VkObjectPages::VkObjectPages(int line, const char* file, Detached)
    : outer_(nullptr), detached_(true), line_(line), file_(file) {}

VkObjectPages::~VkObjectPages() {
  if (!detached_) t_current = outer_;
  // Gives up the build's own count; a page with live blocks stays until the last is released.
  if (page_) Drop(page_);
}

VkObjectPages::Use::Use(VkObjectPages* pages) {
  // A set that is already current is not locked again, and the destructor then has nothing to
  // undo.
  if (!pages || pages == t_current) return;
  pages->feeding_.lock();
  pages_ = pages;
  previous_ = t_current;
  t_current = pages;
}

VkObjectPages::Use::~Use() {
  if (!pages_) return;
  t_current = previous_;
  pages_->feeding_.unlock();
}

VkObjectPages* VkObjectPages::Current() { return t_current; }

void* VkObjectPages::Allocate(size_t bytes) {
  const size_t need = sizeof(BlockHead) + RoundUp(bytes);
  if (!page_ || size_ - used_ < need) {
    // A request too big for a normal page gets one sized to fit it.
    const size_t size = sizeof(Page) + (need > kPageBytes - sizeof(Page) ? need : kPageBytes - sizeof(Page));
    void* memory = V_LocalAlloc(size, 1, VK_SRC);
    if (!memory) return nullptr;
    Page* page = new (memory) Page;
    page->bytes = size;
    if (V_ResourceAdd(VK_RESOURCE_OBJECT, page, line_, file_) != VK_SUCCESS) {
      V_LocalFree(memory, VK_SRC);
      return nullptr;
    }
    VK_POISON(page + 1, size - sizeof(Page));
    // Done once the new page is registered, so a failed allocation leaves the old page in use.
    if (page_) Drop(page_);
    page_ = page;
    used_ = sizeof(Page);
    size_ = size;
  }
  char* at = reinterpret_cast<char*>(page_) + used_;
  used_ += need;
  VK_UNPOISON(at, need);
  page_->live.fetch_add(1, std::memory_order_relaxed);
  return new (at) BlockHead{page_} + 1;
}

void VkObjectPages::Release(void* block, size_t bytes) {
  BlockHead* head = static_cast<BlockHead*>(block) - 1;
  Page* page = head->page;
  // bytes must equal the size asked for, or the wrong range is marked; the page pointer is read
  // beforehand.
  VK_POISON(head, sizeof(BlockHead) + RoundUp(bytes));
  Drop(page);
}

void VkObjectPages::Drop(Page* page) {
  // The ordering makes other threads' earlier writes to the page visible before it is freed.
  if (page->live.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
  VK_UNPOISON(page, page->bytes);
  V_ResourceRemove(VK_RESOURCE_OBJECT, page, VK_SRC);
  page->~Page();
  V_LocalFree(page, VK_SRC);
}

void* VkObjectPages::AllocateAnywhere(size_t bytes) {
  if (VkObjectPages* pages = Current()) return pages->Allocate(bytes);
  void* memory = ::operator new(sizeof(BlockHead) + bytes, std::nothrow);
  if (!memory) return nullptr;
  return new (memory) BlockHead{nullptr} + 1;
}

void VkObjectPages::ReleaseAnywhere(void* block, size_t bytes) {
  BlockHead* head = static_cast<BlockHead*>(block) - 1;
  // The head records the block's origin, so release does not depend on which set is current.
  if (head->page) return Release(block, bytes);
  head->~BlockHead();
  ::operator delete(head);
}
