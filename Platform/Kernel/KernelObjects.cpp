#include "KernelObjects.h"

#include <mutex>
#include <unordered_map>

namespace vkkrn {
namespace {

struct Objects {
  std::mutex mutex;
  std::unordered_map<uintptr_t, std::shared_ptr<KernelObject>> live;
  uintptr_t next = 0x1000;
};

Objects& Table() {
  static Objects* objects = new Objects();
  return *objects;
}

}  // namespace

VKHANDLE RegisterObject(KernelObject* object) {
  if (!object) return nullptr;
  try {
    std::shared_ptr<KernelObject> owned(object);
    Objects& t = Table();
    std::lock_guard<std::mutex> lock(t.mutex);
    const uintptr_t id = t.next;
    t.next += 4;
    if (t.next >= UINTPTR_MAX - 8) t.next = 0x1000;
    t.live.emplace(id, std::move(owned));
    return reinterpret_cast<VKHANDLE>(id);
  } catch (...) {
    return nullptr;
  }
}

std::shared_ptr<KernelObject> LookupObject(VKHANDLE handle) {
  if (!handle) return nullptr;
  Objects& t = Table();
  std::lock_guard<std::mutex> lock(t.mutex);
  auto it = t.live.find(reinterpret_cast<uintptr_t>(handle));
  return it == t.live.end() ? nullptr : it->second;
}

bool CloseObject(VKHANDLE handle) {
  std::shared_ptr<KernelObject> dropped;
  Objects& t = Table();
  std::lock_guard<std::mutex> lock(t.mutex);
  auto it = t.live.find(reinterpret_cast<uintptr_t>(handle));
  if (it == t.live.end()) return false;
  dropped = std::move(it->second);
  t.live.erase(it);
  return true;
}

}  // namespace vkkrn
