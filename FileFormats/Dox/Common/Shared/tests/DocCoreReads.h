// Reads of a document-core document through the plain API, for the
// builder's tests: a handle that frees itself, and an element's children.
#ifndef DOX_SHARED_TESTS_DOCCOREREADS_H
#define DOX_SHARED_TESTS_DOCCOREREADS_H

#include <utility>
#include <vector>

#include "vkdoccore.h"

namespace doc_core_reads {

struct Handle {
  DocCoreHandle h = nullptr;
  Handle() = default;
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  Handle(Handle&& other) noexcept : h(other.h) { other.h = nullptr; }
  ~Handle() { V_DC_DeleteHandle(h); }
  DocCoreHandle* out() {
    V_DC_DeleteHandle(h);
    h = nullptr;
    return &h;
  }
};

// The children of the element collection `key` of `owner`, in order.
inline std::vector<Handle> Children(DocCoreHandle owner, const char* key) {
  std::vector<Handle> found;
  Handle collection, it;
  if (V_DC_GetELEMENT(owner, key, collection.out()) != 1) return found;
  if (V_DC_IterateElementChildren(collection.h, it.out()) != 1) return found;
  for (; V_DC_MoreElementChildren(it.h) == 1; V_DC_NextElementChild(it.h)) {
    Handle child;
    V_DC_GetElementChild(it.h, child.out());
    found.push_back(std::move(child));
  }
  return found;
}

}  // namespace doc_core_reads

#endif
