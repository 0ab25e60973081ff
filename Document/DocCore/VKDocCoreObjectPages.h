// Pages of objects for bulk builds: while one runs on a thread (an import),
// the objects the document core makes there are carved from pages of the
// kernel allocator, one allocation and one tracker entry per page instead of
// one of each per object. A page is registered under the line and file that
// started the build, so a leak report names the import that made it. A page
// goes back to the kernel when its last object is released, on whatever
// thread; a leaked object keeps its page registered.
#ifndef VKDOCCORE_OBJECTPAGES_H
#define VKDOCCORE_OBJECTPAGES_H

#include <cstddef>
#include <mutex>
#include <new>

#include "vkkrn_memory.h"

class VkObjectPages {
 public:
  // Starts a bulk build on this thread; builds nest. Its pages are
  // registered with the tracker under line and file.
  VkObjectPages(int line, const char* file);
  // A build no thread runs until a Use makes it current: a document's own
  // pages, fed by the calls that change it.
  struct Detached {};
  VkObjectPages(int line, const char* file, Detached);
  // Ends it; the pages stay as long as objects on them live.
  ~VkObjectPages();

  // Makes detached pages this thread's current build for its scope (null:
  // nothing changes). One thread at a time feeds them; a Use of the pages
  // already current on this thread does nothing.
  class Use {
   public:
    explicit Use(VkObjectPages* pages);
    ~Use();
    Use(const Use&) = delete;
    Use& operator=(const Use&) = delete;

   private:
    VkObjectPages* pages_ = nullptr;
    VkObjectPages* previous_ = nullptr;
  };
  VkObjectPages(const VkObjectPages&) = delete;
  VkObjectPages& operator=(const VkObjectPages&) = delete;

  // The bulk build running on this thread, or null.
  static VkObjectPages* Current();
  // Room for bytes (alignment up to 16) on the current page; null when
  // memory is short.
  void* Allocate(size_t bytes);
  // Gives back a block of Allocate, from any thread.
  static void Release(void* block, size_t bytes);
  // Room on the current build's page when one runs on this thread, else on
  // the heap; null when memory is short.
  static void* AllocateAnywhere(size_t bytes);
  // Gives back a block of AllocateAnywhere, from any thread.
  static void ReleaseAnywhere(void* block, size_t bytes);

 private:
  struct Page;
  struct BlockHead;
  // Takes one from the page's count; the last one frees it.
  static void Drop(Page* page);

  VkObjectPages* outer_;
  bool detached_ = false;
  std::recursive_mutex feeding_;  // held by the Use of detached pages
  int line_;
  const char* file_;
  Page* page_ = nullptr;
  size_t used_ = 0;
  size_t size_ = 0;
};

// Objects and their shared-pointer control blocks on the current pages; the
// page's tracker entry stands for them. Only allocation needs the build; a
// block is released through its page.
template <class T>
struct VkPageAllocator {
  using value_type = T;
  explicit VkPageAllocator(VkObjectPages* pages) : pages(pages) {}
  template <class U>
  VkPageAllocator(const VkPageAllocator<U>& other) : pages(other.pages) {}
  T* allocate(size_t n) {
    static_assert(alignof(T) <= 16, "pages align blocks to 16 bytes");
    if (n > static_cast<size_t>(-1) / 2 / sizeof(T)) throw std::bad_alloc();
    void* block = pages->Allocate(n * sizeof(T));
    if (!block) throw std::bad_alloc();
    return static_cast<T*>(block);
  }
  void deallocate(T* block, size_t n) { VkObjectPages::Release(block, n * sizeof(T)); }
  template <class U>
  bool operator==(const VkPageAllocator<U>&) const { return true; }
  template <class U>
  bool operator!=(const VkPageAllocator<U>&) const { return false; }

  VkObjectPages* pages;  // used only while the build that made the allocator runs
};

// The containers inside objects (attribute slots, child lists): their blocks
// come from the current pages while a build runs, else from the heap.
template <class T>
struct VkBlockAllocator {
  using value_type = T;
  VkBlockAllocator() = default;
  template <class U>
  VkBlockAllocator(const VkBlockAllocator<U>&) {}
  T* allocate(size_t n) {
    static_assert(alignof(T) <= 16, "pages align blocks to 16 bytes");
    if (n > static_cast<size_t>(-1) / 4 / sizeof(T)) throw std::bad_alloc();
    void* block = VkObjectPages::AllocateAnywhere(n * sizeof(T));
    if (!block) throw std::bad_alloc();
    return static_cast<T*>(block);
  }
  void deallocate(T* block, size_t n) { VkObjectPages::ReleaseAnywhere(block, n * sizeof(T)); }
  template <class U>
  bool operator==(const VkBlockAllocator<U>&) const { return true; }
  template <class U>
  bool operator!=(const VkBlockAllocator<U>&) const { return false; }
};

#endif
