// Kernel objects behind VKHANDLE (events, mutexes, threads, mappings). A
// handle is an opaque number, so a stale or foreign one is refused, never
// dereferenced.
#ifndef VKKRN_KERNEL_OBJECTS_H
#define VKKRN_KERNEL_OBJECTS_H

#include <memory>

#include "vkkrn_memory.h"

namespace vkkrn {

struct KernelObject {
  virtual ~KernelObject() = default;
};

template <typename T>
using ObjectRef = std::shared_ptr<T>;

// Takes ownership; null when out of memory.
VKHANDLE RegisterObject(KernelObject* object);
std::shared_ptr<KernelObject> LookupObject(VKHANDLE handle);
// Drops the handle; the object lives while someone still uses it.
bool CloseObject(VKHANDLE handle);

template <typename T>
ObjectRef<T> AcquireObject(VKHANDLE handle) {
  return std::dynamic_pointer_cast<T>(LookupObject(handle));
}

}  // namespace vkkrn

#endif
