// Module glue the libraries call: load entry, dispatch table, unload
// notification and the cleanup registry.
#include <dlfcn.h>

#include <algorithm>
#include <mutex>
#include <vector>

#include "vkkrn_loader.h"

namespace {

struct Cleanup {
  uint32_t id;
  VK_CLEANUP_FUNCTION function;
  void* argument1;
  void* argument2;
  const void* moduleBase;  // module holding the function
};

std::mutex g_mutex;
std::vector<Cleanup>& Registry() {
  static auto* registry = new std::vector<Cleanup>();
  return *registry;
}

// Modules that asked for a dispatch table (found by the table's own address),
// so an unload notice can be traced to its module without trusting the
// return address: an optimised module calls the notice as a tail call from
// its destructor, and the return address then lies in the dynamic loader.
std::vector<const void*>& GluedModules() {
  static auto* modules = new std::vector<const void*>();
  return *modules;
}

bool IsGlued(const void* base) {
  const auto& m = GluedModules();
  return base && std::find(m.begin(), m.end(), base) != m.end();
}

const void* ModuleOf(const void* address) {
  Dl_info info;
  return address && dladdr(address, &info) ? info.dli_fbase : nullptr;
}

// Runs, latest first, every entry match() selects. Entries are taken out one
// at a time so a cleanup may register or run others.
template <typename Match>
int RunCleanups(Match match) {
  int ran = 0;
  for (;;) {
    Cleanup c;
    {
      std::lock_guard<std::mutex> lock(g_mutex);
      auto& r = Registry();
      auto it = r.rbegin();
      while (it != r.rend() && !match(*it)) ++it;
      if (it == r.rend()) return ran;
      c = *it;
      r.erase(std::next(it).base());
    }
    // A module unloaded without notice leaves its entries behind: skip them.
    if (ModuleOf(reinterpret_cast<const void*>(c.function)) != c.moduleBase) continue;
    c.function(c.argument1, c.argument2);
    ++ran;
  }
}

}  // namespace

int V_RegisterCleanupFunction(uint32_t moduleId, VK_CLEANUP_FUNCTION function, void* argument1,
                              void* argument2) {
  if (!function) return VK_ERR_INVALID_PARAMETER;
  try {
    const void* base = ModuleOf(reinterpret_cast<const void*>(function));
    std::lock_guard<std::mutex> lock(g_mutex);
    Registry().push_back(Cleanup{moduleId, function, argument1, argument2, base});
    return VK_SUCCESS;
  } catch (...) {
    return VK_ERR_NO_MEMORY;
  }
}

int V_KernelCleanup(void) {
  return RunCleanups([](const Cleanup&) { return true; });
}

int V_GetCleanupCount(void) {
  std::lock_guard<std::mutex> lock(g_mutex);
  return static_cast<int>(Registry().size());
}

intptr_t V_KrnNotify(uint32_t moduleId, intptr_t, intptr_t, intptr_t, int code, intptr_t) {
  if (code != 1) return VK_SUCCESS;
  // The module is going away: its cleanups run now, whatever identifier they
  // were registered under, since their code is about to be unmapped.
  // The module is the glued one holding entries under moduleId (its table
  // reset is registered there first), or the direct caller when that is glued.
  std::vector<const void*> going;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    const void* caller = ModuleOf(__builtin_return_address(0));
    if (IsGlued(caller)) going.push_back(caller);
    for (const Cleanup& c : Registry())
      if (c.id == moduleId && IsGlued(c.moduleBase) &&
          std::find(going.begin(), going.end(), c.moduleBase) == going.end())
        going.push_back(c.moduleBase);
  }
  RunCleanups([&](const Cleanup& c) {
    return c.id == moduleId || std::find(going.begin(), going.end(), c.moduleBase) != going.end();
  });
  std::lock_guard<std::mutex> lock(g_mutex);
  auto& glued = GluedModules();
  for (const void* base : going) glued.erase(std::remove(glued.begin(), glued.end(), base), glued.end());
  return VK_SUCCESS;
}

int V_GetKrnDispatch(VK_KRN_DISPATCH* table, uint32_t size) {
  if (!table || size != VK_KRN_DISPATCH_SIZE) return VK_ERR_INVALID_PARAMETER;
  VK_KRN_DISPATCH filled = {};
  filled.uStructSize = VK_KRN_DISPATCH_SIZE;
  filled.pfn[0] = reinterpret_cast<void*>(&V_KrnNotify);
  *table = filled;
  try {
    const void* base = ModuleOf(table);
    std::lock_guard<std::mutex> lock(g_mutex);
    if (base && !IsGlued(base)) GluedModules().push_back(base);
  } catch (...) {
    // Without the note an unload notice still runs the entries under its identifier.
  }
  return VK_SUCCESS;
}

intptr_t V_GetVorkLoadFunction(void* vorkLoad, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t) {
  return vorkLoad && ModuleOf(vorkLoad) ? VK_SUCCESS : VK_ERR_INVALID_PARAMETER;
}

// Process exit: whatever is still registered runs, latest first.
__attribute__((destructor)) static void KernelExit() { V_KernelCleanup(); }
