// Binding of the colour-converter library, once per process: a spin guard
// orders the first binders, a recursive mutex covers the load. Calls read
// the bound functions without a lock.
#include "TifCom/TifComColor.h"

#include <atomic>
#include <mutex>

#include "vkkrn_loader.h"
#include "vkstatus.h"

namespace {

// Loads the colour-converter library, resolves its six functions into one table and forwards calls
// through it. TifComBindColorConverter must succeed first, since the forwarding functions do not
// bind on demand and return VK_ERR_TIFF_COLOR while no table is published. Binding and unbinding
// exclude each other through the spin flag and mutex, while forwarded calls just read the table
// pointer.
struct Bound {
  V_ClrInitAProc Init;
  V_ClrFreeProc Free;
  V_ClrConvertProc Convert;
  V_ClrGetEmbeddedProfileProc Embedded;
  V_FillICCProfileStructureProc Fill;
  V_FreeICCProfileProc FreeProfile;
};

// Binding fetches these by position, so the order must match the assignments to the table's
// fields.
const char* const kNames[6] = {"V_ClrInitA",      "V_ClrFree",
                               "V_ClrConvert",    "V_ClrGetEmbeddedProfile",
                               "V_FillICCProfileStructure", "V_FreeICCProfile"};

std::atomic_flag g_spin = ATOMIC_FLAG_INIT;
std::atomic<const Bound*> g_bound{nullptr};
// 0 not tried, 1 bound, 2 tried and failed.
std::atomic<int> g_state{0};

// Allocated once and not deleted, so it stays usable while other static objects are destroyed at
// exit.
std::recursive_mutex& Lock() {
  static std::recursive_mutex* m = new std::recursive_mutex;
  return *m;
}

V_DllLoader& Loader() {
  static V_DllLoader* loader = new V_DllLoader;
  return *loader;
}

// The acquire load pairs with the release store in the binder, so a non-null pointer comes with
// filled fields.
const Bound* Functions() { return g_bound.load(std::memory_order_acquire); }

}  // namespace

int32_t TifComBindColorConverter(void* unused) {
  (void)unused;
  // Once an attempt has finished, its answer is returned without locking. A failure is remembered
  // too, and is not retried until TifComUnbindColorConverter resets the state.
  const int state = g_state.load(std::memory_order_acquire);
  if (state != 0)
    return state == 1 ? 1 : 0;
  while (g_spin.test_and_set(std::memory_order_acquire)) {
  }
  int32_t result = 0;
  {
    std::lock_guard<std::recursive_mutex> hold(Lock());
    // Asked again under the lock: a thread that waited here finds the first binder's result and
    // must not load a second time.
    if (g_state.load(std::memory_order_acquire) == 0) {
      V_DllLoader& loader = Loader();
      bool ok = loader.LoadLib(0, -1, "Vorksuite.ColorConversion.ColorConverter") == 1;
      // Stops at the first missing function; a partial set counts as failure and the library is
      // unloaded.
      for (int i = 0; ok && i < 6; i++)
        ok = loader.AddFunction(kNames[i]) == 1;
      if (ok) {
        static Bound bound;
        bound.Init = reinterpret_cast<V_ClrInitAProc>(loader.GetFunction(kNames[0]));
        bound.Free = reinterpret_cast<V_ClrFreeProc>(loader.GetFunction(kNames[1]));
        bound.Convert = reinterpret_cast<V_ClrConvertProc>(loader.GetFunction(kNames[2]));
        bound.Embedded = reinterpret_cast<V_ClrGetEmbeddedProfileProc>(loader.GetFunction(kNames[3]));
        bound.Fill = reinterpret_cast<V_FillICCProfileStructureProc>(loader.GetFunction(kNames[4]));
        bound.FreeProfile = reinterpret_cast<V_FreeICCProfileProc>(loader.GetFunction(kNames[5]));
        // Published only after the fields are set, and before the state becomes 1, so whoever sees
        // state 1 also finds the table.
        g_bound.store(&bound, std::memory_order_release);
      } else {
        loader.Unload();
      }
      g_state.store(ok ? 1 : 2, std::memory_order_release);
    }
    result = g_state.load(std::memory_order_acquire) == 1 ? 1 : 0;
  }
  g_spin.clear(std::memory_order_release);
  return result;
}

// Callers must have finished their conversions and freed their handles first: a running call holds
// no lock, and TifComClrFree cannot reach the library afterwards.
void TifComUnbindColorConverter() {
  while (g_spin.test_and_set(std::memory_order_acquire)) {
  }
  {
    std::lock_guard<std::recursive_mutex> hold(Lock());
    // Withdrawn before the unload, so that later calls get the error status instead of jumping
    // into the unloaded library.
    g_bound.store(nullptr, std::memory_order_release);
    Loader().Unload();
    // Back to not tried, so a later bind loads again, even after an earlier failure.
    g_state.store(0, std::memory_order_release);
  }
  g_spin.clear(std::memory_order_release);
}

int32_t TifComClrInit(void** handle, int32_t sourceKind, int32_t destinationKind, const VK_CLR_OPTIONS* options) {
  const Bound* f = Functions();
  if (!f)
    return VK_ERR_TIFF_COLOR;
  return f->Init(handle, sourceKind, destinationKind, options);
}

int32_t TifComClrConvert(void* handle, const void* source, void* destination, int32_t width, int32_t height,
                         int32_t reserved1, int32_t reserved2) {
  const Bound* f = Functions();
  if (!f)
    return VK_ERR_TIFF_COLOR;
  return f->Convert(handle, source, destination, width, height, reserved1, reserved2);
}

int32_t TifComClrFree(void* handle) {
  const Bound* f = Functions();
  return f ? f->Free(handle) : VK_ERR_TIFF_COLOR;
}

int32_t TifComFillIccProfile(VK_ICC_PROFILE* structure, const void* bytes, uint32_t size) {
  const Bound* f = Functions();
  return f ? f->Fill(structure, bytes, size) : VK_ERR_TIFF_COLOR;
}

int32_t TifComFreeIccProfile(VK_ICC_PROFILE* structure) {
  const Bound* f = Functions();
  return f ? f->FreeProfile(structure) : VK_ERR_TIFF_COLOR;
}
