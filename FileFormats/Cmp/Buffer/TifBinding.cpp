// The TIFF plug-in's region functions, bound at run time by library id 2.
// Binding and unbinding hold the lock exclusively; a call holds it shared,
// so the library cannot be unloaded under a call that is running.
#include <shared_mutex>

#include "Buffer/CmpBuffer.h"
#include "vkkrn_loader.h"
#include "vkstatus.h"

namespace {

typedef int (*TifLoadRegionProc)(void*, void*, void*);
typedef int (*TifSaveRegionProc)(void*, void*, void*, void*, void*);

std::shared_mutex& BindingLock() {
  static std::shared_mutex lock;
  return lock;
}

V_DllLoader& Loader() {
  static V_DllLoader loader;
  return loader;
}

}  // namespace

int32_t BindTifCodec() {
  std::unique_lock<std::shared_mutex> hold(BindingLock());
  V_DllLoader& loader = Loader();
  if (loader.IsLoaded())
    return 1;
  if (loader.LoadLib(2, 0, "Vorksuite.Codecs.Tif.TifCodec") != 1)
    return 0;
  if (loader.AddFunction("TifLoadRegion") != 1 || loader.AddFunction("TifSaveRegion") != 1) {
    loader.Unload();
    return 0;
  }
  return 1;
}

void UnbindTifCodec() {
  std::unique_lock<std::shared_mutex> hold(BindingLock());
  Loader().Unload();
}

int32_t CallTifLoadRegion(void* a, void* b, void* c) {
  std::shared_lock<std::shared_mutex> hold(BindingLock());
  TifLoadRegionProc f = reinterpret_cast<TifLoadRegionProc>(Loader().GetFunction("TifLoadRegion"));
  return f ? f(a, b, c) : VK_ERR_NOT_AVAILABLE;
}

int32_t CallTifSaveRegion(void* a, void* b, void* c, void* d, void* e) {
  std::shared_lock<std::shared_mutex> hold(BindingLock());
  TifSaveRegionProc f = reinterpret_cast<TifSaveRegionProc>(Loader().GetFunction("TifSaveRegion"));
  return f ? f(a, b, c, d, e) : VK_ERR_NOT_AVAILABLE;
}
