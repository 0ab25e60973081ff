// Pages of objects for bulk builds: while one runs on a thread (an import),
// the objects the document core makes there are carved from pages of the
// kernel allocator, one allocation per page instead of one per object. Each
// object is still registered with the tracker while it lives, and so is each
// page. A page goes back to the kernel when its last object is released, on
// whatever thread.
#ifndef VKDOCCORE_OBJECTPAGES_H
#define VKDOCCORE_OBJECTPAGES_H

#include <cstddef>
#include <new>
#include <utility>

#include "vkkrn_memory.h"

class VkObjectPages {
 public:
  // Starts a bulk build on this thread; builds nest.
  VkObjectPages();
  // Ends it; the pages stay as long as objects on them live.
  ~VkObjectPages();
  VkObjectPages(const VkObjectPages&) = delete;
  VkObjectPages& operator=(const VkObjectPages&) = delete;

  // The bulk build running on this thread, or null.
  static VkObjectPages* Current();
  // Room for bytes (alignment up to 16) on the current page; null when
  // memory is short.
  void* Allocate(size_t bytes);
  // Gives back a block of Allocate, from any thread.
  static void Release(void* block, size_t bytes);

 private:
  struct Page;
  struct BlockHead;
  // Takes one from the page's count; the last one frees it.
  static void Drop(Page* page);

  VkObjectPages* outer_;
  Page* page_ = nullptr;
  size_t used_ = 0;
  size_t size_ = 0;
};

// What every tracked allocator does on construction and destruction: the
// object is registered under the allocating call's line and file.
struct VkTrackedConstruction {
  VkTrackedConstruction(int line, const char* file) : line(line), file(file) {}
  template <class U, class... Args>
  void construct(U* object, Args&&... args) {
    ::new (static_cast<void*>(object)) U(std::forward<Args>(args)...);
    V_ResourceAdd(VK_RESOURCE_OBJECT, object, line, file);
  }
  template <class U>
  void destroy(U* object) {
    V_ResourceRemove(VK_RESOURCE_OBJECT, object, __LINE__, __FILE__);
    object->~U();
  }

  int line;
  const char* file;
};

// Objects and their shared-pointer control blocks on the current pages,
// each registered with the tracker while it lives as any other object is.
// Only allocation needs the build; a block is released through its page.
template <class T>
struct VkPageAllocator : VkTrackedConstruction {
  using value_type = T;
  VkPageAllocator(VkObjectPages* pages, int line, const char* file)
      : VkTrackedConstruction(line, file), pages(pages) {}
  template <class U>
  VkPageAllocator(const VkPageAllocator<U>& other) : VkTrackedConstruction(other), pages(other.pages) {}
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

#endif
