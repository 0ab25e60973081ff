// Ownership and tracking shared by every document-core object: the shared
// pointer whose deleter unregisters from the kernel's resource tracker, the
// handle record and the casts from a handle to the class an operation needs.
#ifndef VKDOCCORE_COMMON_H
#define VKDOCCORE_COMMON_H

#include <memory>
#include <new>
#include <utility>

#include "VKDocCoreObjectPages.h"
#include "vkdoccore.h"
#include "vkkrn_memory.h"
#include "vkstatus.h"


class CVKDocCoreElement;

class CVKDocCoreObject {
 public:
  virtual ~CVKDocCoreObject() = default;
  // Handles are cast on every call: a virtual answer spares the
  // cross-cast's walk of the class hierarchy.
  virtual CVKDocCoreElement* AsElement() { return nullptr; }
};

template <class T>
using V_SHARED_PTR = std::shared_ptr<T>;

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

// Object and control block in one allocation; the object is registered with
// the tracker once constructed and unregistered just before it is destroyed.
template <class T>
struct VkTrackingAllocator : VkTrackedConstruction {
  using value_type = T;
  VkTrackingAllocator(int line, const char* file) : VkTrackedConstruction(line, file) {}
  template <class U>
  VkTrackingAllocator(const VkTrackingAllocator<U>& other) : VkTrackedConstruction(other) {}
  T* allocate(size_t n) {
    void* block = ::operator new(n * sizeof(T), std::nothrow);
    if (!block) throw std::bad_alloc();
    return static_cast<T*>(block);
  }
  void deallocate(T* block, size_t) { ::operator delete(block); }
  template <class U>
  bool operator==(const VkTrackingAllocator<U>&) const { return true; }
  template <class U>
  bool operator!=(const VkTrackingAllocator<U>&) const { return false; }
};

// Allocates and tracks an object in a shared pointer (on the bulk build's
// pages, tracked with its page, while one runs on this thread); empty when
// memory is short (the caller reports -1).
template <class T, class... Args>
V_SHARED_PTR<T> VkNewShared(int line, const char* file, Args&&... args) {
  try {
    if (VkObjectPages* pages = VkObjectPages::Current())
      return std::allocate_shared<T>(VkPageAllocator<T>(pages), std::forward<Args>(args)...);
    return std::allocate_shared<T>(VkTrackingAllocator<T>(line, file), std::forward<Args>(args)...);
  } catch (...) {
    return {};
  }
}

// A tracked plain allocation (string, byte vector, holder) owned by a value record.
template <class T, class... Args>
T* VkNewTracked(int line, const char* file, Args&&... args) {
  T* object = nullptr;
  try {
    object = new (std::nothrow) T(std::forward<Args>(args)...);
  } catch (...) {
    return nullptr;
  }
  if (object) V_ResourceAdd(VK_RESOURCE_OBJECT, object, line, file);
  return object;
}

template <class T>
void VkDeleteTracked(T* object) {
  if (!object) return;
  V_ResourceRemove(VK_RESOURCE_OBJECT, object, __LINE__, __FILE__);
  delete object;
}

struct _DocCoreHandle {
  V_SHARED_PTR<CVKDocCoreObject> object;
};

class CVKDocCoreAttributes;
class CVKDocCoreElement;
class CVKDocCoreDocument;
class CVKDocCoreEditDocument;
class CVKDocCoreAttributesIterator;
class CVKDocCoreElementIterator;

DocCoreHandle DocCoreHandle_New(const V_SHARED_PTR<CVKDocCoreObject>& object);
V_SHARED_PTR<CVKDocCoreObject> DocCoreHandle_Get(DocCoreHandle handle);
V_SHARED_PTR<CVKDocCoreAttributes> DocCoreHandle_GetAttributes(DocCoreHandle handle);
V_SHARED_PTR<CVKDocCoreElement> DocCoreHandle_GetElement(DocCoreHandle handle);
V_SHARED_PTR<CVKDocCoreDocument> DocCoreHandle_GetDocument(DocCoreHandle handle);
V_SHARED_PTR<CVKDocCoreEditDocument> DocCoreHandle_GetEditDocument(DocCoreHandle handle);
V_SHARED_PTR<CVKDocCoreAttributesIterator> DocCoreHandle_GetAttributesIterator(DocCoreHandle handle);
V_SHARED_PTR<CVKDocCoreElementIterator> DocCoreHandle_GetElementIterator(DocCoreHandle handle);
void DocCoreHandle_Delete(DocCoreHandle handle);

// Stores a new handle on the object through out: 1, or -1 without storing.
int DocCoreHandle_Store(const V_SHARED_PTR<CVKDocCoreObject>& object, DocCoreHandle* out);

#define VK_CHECK(expr)                  \
  do {                                  \
    int vkStatus_ = (expr);             \
    if (vkStatus_ != 1) return vkStatus_; \
  } while (0)

#endif
