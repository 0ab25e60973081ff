#include "HtmlEngineBinding.h"

#include <pthread.h>
#include <time.h>

#include "ModuleGlue.h"
#include "vkkrn.h"

namespace {

constexpr int kEngineLibrary = 56;
constexpr int kSvgLibrary = 23;
constexpr uint32_t kSvgCleanupId = 21;
const char kEngineKey[] = "Vorksuite.WebKitEngine.WebKitEngineCodec";
const char kSvgKey[] = "Vorksuite.Codecs.Svg.SvgCodec";
const char* const kEngineEntries[] = {"fltInfo", "fltLoad", "fltFreeData"};
const char* const kSvgEntries[] = {"V_SvgLoadDocument",
                                   "V_SvgMergeDocuments",
                                   "V_SvgFlatDocument",
                                   "V_SvgIsFlatDocument",
                                   "V_SvgFreeNode",
                                   "V_SvgBeginRenderOptimizeDocument",
                                   "V_SvgEndRenderOptimizeDocument",
                                   "V_SvgGetBounds",
                                   "V_SvgCalculateBounds"};

V_DllLoader g_engine;
V_DllLoader g_svg;
volatile int32_t g_engineAttempted = 0;
volatile int32_t g_engineAvailable = 0;
volatile int32_t g_svgEnsured = 0;
pthread_mutex_t g_mutex;
volatile int32_t g_mutexCreated = 0;
volatile int32_t g_mutexSpin = 0;

// Creates the binding mutex once; other threads wait a millisecond at a time.
void EnsureMutex() {
  while (!__atomic_load_n(&g_mutexCreated, __ATOMIC_ACQUIRE)) {
    if (InterlockedIncrement(&g_mutexSpin) > 1) {
      InterlockedDecrement(&g_mutexSpin);
      timespec pause{0, 1000000};
      nanosleep(&pause, nullptr);
      continue;
    }
    if (!g_mutexCreated) {
      pthread_mutexattr_t attributes;
      pthread_mutexattr_init(&attributes);
      pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
      pthread_mutex_init(&g_mutex, &attributes);
      pthread_mutexattr_destroy(&attributes);
      __atomic_store_n(&g_mutexCreated, 1, __ATOMIC_RELEASE);
      Module_RegisterCleanup(Module_Identifier(), DestroyMutexCallback, &g_mutex,
                             const_cast<int32_t*>(&g_mutexCreated));
    }
    InterlockedDecrement(&g_mutexSpin);
  }
}

class BindingLock {
 public:
  BindingLock() {
    EnsureMutex();
    pthread_mutex_lock(&g_mutex);
  }
  ~BindingLock() { pthread_mutex_unlock(&g_mutex); }
  BindingLock(const BindingLock&) = delete;
  BindingLock& operator=(const BindingLock&) = delete;
};

template <typename F>
F EngineEntry(const char* name) {
  return reinterpret_cast<F>(g_engine.GetFunction(name));
}

// Status of the engine for a forwarder: 1 bound, or -1857.
int EngineReady() {
  if (!__atomic_load_n(&g_engineAttempted, __ATOMIC_ACQUIRE)) {
    int st = HtmlEngine_Load();
    if (st != 1) return st;
  }
  return __atomic_load_n(&g_engineAvailable, __ATOMIC_ACQUIRE) ? 1 : VK_ERR_NO_HTML_ENGINE;
}

template <typename F>
F SvgEntry(const char* name) {
  return reinterpret_cast<F>(g_svg.GetFunction(name));
}

}  // namespace

int HtmlEngine_Load() {
  int status;
  {
    BindingLock lock;
    if (g_engine.IsLoaded()) {
      status = 1;
    } else if (g_engine.LoadLib(kEngineLibrary, -1, kEngineKey) != 1) {
      status = VK_ERR_NO_HTML_ENGINE;
    } else {
      status = 1;
      for (const char* entry : kEngineEntries) {
        if (g_engine.AddFunction(entry) != 1) {
          status = VK_ERR_NO_HTML_ENGINE;
          break;
        }
      }
      if (status != 1) g_engine.Unload();
    }
    __atomic_store_n(&g_engineAvailable, status == 1 ? 1 : 0, __ATOMIC_RELEASE);
  }
  __atomic_store_n(&g_engineAttempted, 1, __ATOMIC_RELEASE);
  return status;
}

int HtmlEngine_EnsureLoaded() {
  if (__atomic_load_n(&g_engineAttempted, __ATOMIC_ACQUIRE))
    return __atomic_load_n(&g_engineAvailable, __ATOMIC_ACQUIRE) ? 1 : VK_ERR_NO_HTML_ENGINE;
  return HtmlEngine_Load();
}

int HtmlEngine_fltInfo(FilterInfoRecord* record) {
  int st = EngineReady();
  if (st != 1) return st;
  auto entry = EngineEntry<fltInfoProc>("fltInfo");
  return entry ? entry(record) : VK_ERR_NO_HTML_ENGINE;
}

int HtmlEngine_fltLoad(FilterLoadRecord* record) {
  int st = EngineReady();
  if (st != 1) return st;
  auto entry = EngineEntry<fltLoadProc>("fltLoad");
  return entry ? entry(record) : VK_ERR_NO_HTML_ENGINE;
}

int HtmlEngine_fltFreeData(void* block, int32_t flag) {
  int st = EngineReady();
  if (st != 1) return st;
  auto entry = EngineEntry<fltFreeDataProc>("fltFreeData");
  return entry ? entry(block, flag) : VK_ERR_NO_HTML_ENGINE;
}

void HtmlEngine_Unload() {
  if (!__atomic_load_n(&g_engineAvailable, __ATOMIC_ACQUIRE)) return;
  BindingLock lock;
  if (g_engine.IsLoaded()) g_engine.Unload();
}

int SvgCodec_Load() {
  BindingLock lock;
  if (g_svg.IsLoaded()) return 1;
  if (g_svg.LoadLib(kSvgLibrary, -1, kSvgKey) != 1) return VK_ERR_NO_SVG_CODEC;
  for (const char* entry : kSvgEntries) {
    if (g_svg.AddFunction(entry) != 1) {
      g_svg.Unload();
      return VK_ERR_NO_SVG_CODEC;
    }
  }
  return 1;
}

namespace {
void SvgCodecCleanup(void*, void*) { SvgCodec_Unload(); }
}  // namespace

int SvgCodec_EnsureLoaded() {
  if (__atomic_load_n(&g_svgEnsured, __ATOMIC_ACQUIRE)) return 1;
  int st = SvgCodec_Load();
  if (st == 1) {
    __atomic_store_n(&g_svgEnsured, 1, __ATOMIC_RELEASE);
    V_RegisterCleanupFunction(kSvgCleanupId, SvgCodecCleanup, nullptr, nullptr);
  }
  return st;
}

void SvgCodec_Unload() {
  BindingLock lock;
  if (g_svg.IsLoaded()) g_svg.Unload();
}

int32_t SvgCodec_LoadDocument(const char* fileName, HVKSVGNODE* out, int32_t flags) {
  return SvgEntry<decltype(&V_SvgLoadDocument)>("V_SvgLoadDocument")(fileName, out, flags);
}
int32_t SvgCodec_MergeDocuments(HVKSVGNODE target, HVKSVGNODE source, int32_t flags) {
  return SvgEntry<decltype(&V_SvgMergeDocuments)>("V_SvgMergeDocuments")(target, source, flags);
}
int32_t SvgCodec_FlatDocument(HVKSVGNODE document, HVKSVGNODE* out, int32_t flags) {
  return SvgEntry<decltype(&V_SvgFlatDocument)>("V_SvgFlatDocument")(document, out, flags);
}
int32_t SvgCodec_IsFlatDocument(HVKSVGNODE document, int32_t* isFlat) {
  return SvgEntry<decltype(&V_SvgIsFlatDocument)>("V_SvgIsFlatDocument")(document, isFlat);
}
int32_t SvgCodec_FreeNode(HVKSVGNODE node) { return SvgEntry<decltype(&V_SvgFreeNode)>("V_SvgFreeNode")(node); }
int32_t SvgCodec_BeginRenderOptimizeDocument(HVKSVGNODE document) {
  return SvgEntry<decltype(&V_SvgBeginRenderOptimizeDocument)>("V_SvgBeginRenderOptimizeDocument")(document);
}
int32_t SvgCodec_EndRenderOptimizeDocument(HVKSVGNODE document) {
  return SvgEntry<decltype(&V_SvgEndRenderOptimizeDocument)>("V_SvgEndRenderOptimizeDocument")(document);
}
int32_t SvgCodec_GetBounds(HVKSVGNODE document, VKSVGBOUNDS* bounds, int32_t flags) {
  return SvgEntry<decltype(&V_SvgGetBounds)>("V_SvgGetBounds")(document, bounds, flags);
}
int32_t SvgCodec_CalculateBounds(HVKSVGNODE document, int32_t flags) {
  return SvgEntry<decltype(&V_SvgCalculateBounds)>("V_SvgCalculateBounds")(document, flags);
}
