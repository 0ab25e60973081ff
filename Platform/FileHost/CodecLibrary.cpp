/*
 * Walks a null-terminated list of library names with dlopen and dlsym until one supplies every
 * requested entry, clearing the slots after a partial match so no pointer into a closed library
 * remains.
 */
#include "CodecLibrary.h"

#include <dlfcn.h>

namespace vkfil {

bool OpenCodecLibrary(const char* const* libraries, const char* const* entries, void** slots, size_t count) {
  for (; *libraries; ++libraries) {
    void* handle = dlopen(*libraries, RTLD_NOW | RTLD_LOCAL);
    if (!handle) continue;
    size_t found = 0;
    for (; found < count; ++found)
      if (!(slots[found] = dlsym(handle, entries[found]))) break;
    if (found == count) return true;  // kept open for the process
    for (size_t i = 0; i < count; ++i) slots[i] = nullptr;
    dlclose(handle);
  }
  return false;
}

}  // namespace vkfil
