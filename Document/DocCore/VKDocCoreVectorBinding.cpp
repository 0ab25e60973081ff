// The vector kernel, bound at run time on first use: the document core loads
// and works without it, and every forwarder answers -16 until it is there.
#include <pthread.h>
#include <time.h>

#include <atomic>
#include <type_traits>

#include "vkdoccore.h"
#include "vkkrn_loader.h"
#include "vkvkrn.h"
#include "VKDocCoreVectorBinding.h"

namespace {

constexpr int kVectorLibraryId = 22;
constexpr const char* kVectorLibraryKey = "Vorksuite.Vector.Internal.VectorImpl";
constexpr uint32_t kCleanupId = 36;

// All or nothing: a kernel lacking any of these is not kept loaded.
constexpr const char* kBoundNames[] = {
    "V_VecGetParallelogram", "V_VecGetUnit", "V_VecEnumObjects", "V_VecGetObjectA", "V_VecObjectGetPolyPoint",
    "V_VecCreatePolyPoint", "V_VecEnumObjectsInGroup", "V_VecFreeObject", "V_VecGetLogPen", "V_VecGetLogBrush",
    "V_VecFree", "V_VecInit", "V_VecSetBackgroundColor", "V_VecGetSize", "V_VecSetCamera", "V_VecSetPan",
    "V_VecDrawRealize", "V_VecAddHyperlinkA", "V_VecAddGroupA", "V_VecArrayReset", "V_VecAddObjectToGroupA",
    "V_VecInitObject", "V_VecAddObjectA", "V_VecSetDisplayOptions", "V_VecGetDisplayOptions", "V_VecArrayFree",
    "V_VecGetObjectParallelogram", "V_VecArrayAddFast", "V_VecAddLayerA", "V_VecSetRotation", "V_VecSetScale",
    "V_VecSetTranslation", "V_VecSetParallelogram", "V_VecSetOrigin", "V_VecSetActiveLayer", "V_VecFreePolyPoint",
    "V_VecDeleteObject"};
static_assert(sizeof kBoundNames / sizeof kBoundNames[0] == 37, "37 bound functions");

V_DllLoader g_loader;
const char* g_fileOverride = nullptr;  // tests bind another file in place of the kernel's choice
pthread_mutex_t g_mutex;
int32_t g_mutexCreated = 0;
std::atomic<int32_t> g_spin{0};

void VectorBinding_FreeMutex(void* mutex, void* createdFlag) {
  if (!mutex) return;
  auto* flag = static_cast<int32_t*>(createdFlag);
  if (!flag) {
    pthread_mutex_destroy(static_cast<pthread_mutex_t*>(mutex));
    return;
  }
  if (*flag) {
    pthread_mutex_destroy(static_cast<pthread_mutex_t*>(mutex));
    *flag = 0;
  }
}

void CreateMutexOnce() {
  if (__atomic_load_n(&g_mutexCreated, __ATOMIC_ACQUIRE)) return;
  while (g_spin.fetch_add(1) + 1 > 1) {
    g_spin.fetch_sub(1);
    timespec pause{0, 1000000};
    nanosleep(&pause, nullptr);
  }
  if (!__atomic_load_n(&g_mutexCreated, __ATOMIC_ACQUIRE)) {
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&g_mutex, &attr);
    pthread_mutexattr_destroy(&attr);
    __atomic_store_n(&g_mutexCreated, 1, __ATOMIC_RELEASE);
    V_RegisterCleanupFunction(kCleanupId, VectorBinding_FreeMutex, &g_mutex, &g_mutexCreated);
  }
  g_spin.fetch_sub(1);
}

class MutexLock {
 public:
  MutexLock() { pthread_mutex_lock(&g_mutex); }
  ~MutexLock() { pthread_mutex_unlock(&g_mutex); }
};

template <class Fn>
Fn Bound(const char* name) {
  return reinterpret_cast<Fn>(g_loader.GetFunction(name));
}

}  // namespace

VK_API(int32_t) DocCore_EnsureVectorKernel(void) {
  CreateMutexOnce();
  MutexLock lock;
  if (g_loader.IsLoaded()) return VK_SUCCESS;
  int loaded = g_fileOverride ? g_loader.LoadLibByName(g_fileOverride)
                              : g_loader.LoadLib(kVectorLibraryId, -1, kVectorLibraryKey);
  if (loaded != 1) return VK_ERR_NOT_AVAILABLE;
  for (const char* name : kBoundNames) {
    if (g_loader.AddFunction(name) != 1) {
      g_loader.Unload();
      return VK_ERR_NOT_AVAILABLE;
    }
  }
  return VK_SUCCESS;
}

void VectorBinding_UseLibraryFile(const char* fileName) {
  CreateMutexOnce();
  MutexLock lock;
  g_loader.Unload();
  g_fileOverride = fileName;
}

// Bind, look the function up by name, call it with the arguments unchanged.
#define VK_VEC_FORWARD(Name, Params, Args)                                              \
  VK_API(int) V_Call_Vec##Name Params {                                                  \
    if (DocCore_EnsureVectorKernel() != VK_SUCCESS) return VK_ERR_NOT_AVAILABLE;         \
    return Bound<decltype(&V_Call_Vec##Name)>("V_Vec" #Name) Args;                       \
  }
// The kernel function returns nothing: 1 once it was called.
#define VK_VEC_FORWARD_VOID(Name, Params, Args)                                         \
  VK_API(int) V_Call_Vec##Name Params {                                                  \
    if (DocCore_EnsureVectorKernel() != VK_SUCCESS) return VK_ERR_NOT_AVAILABLE;         \
    Bound<decltype(&V_Vec##Name)>("V_Vec" #Name) Args;                                   \
    return VK_SUCCESS;                                                                   \
  }
// Forwarders whose kernel function is declared: same parameter types.
#define VK_VEC_SAME(Name)                                                                          \
  static_assert(std::is_same<decltype(&V_Call_Vec##Name), decltype(&V_Vec##Name)>::value,          \
                "V_Call_Vec" #Name " takes the arguments of V_Vec" #Name);

VK_VEC_FORWARD(GetParallelogram, (VecDrawing* d, VecPoint* lower, VecPoint* upper), (d, lower, upper))
VK_VEC_FORWARD(GetUnit, (VecDrawing* d, VecUnit* out), (d, out))
VK_VEC_FORWARD(EnumObjects, (VecDrawing* d, DocCoreVecEnumCallback cb, void* user, uint32_t flags),
               (d, cb, user, flags))
VK_VEC_FORWARD(GetObjectA, (VecDrawing* d, const VecObject* h, uint32_t kind, void* out), (d, h, kind, out))
VK_API(VecPolyPoint*) V_Call_VecObjectGetPolyPoint(VecDrawing* d, const VecObject* h) {
  if (DocCore_EnsureVectorKernel() != VK_SUCCESS) return nullptr;
  return Bound<decltype(&V_VecObjectGetPolyPoint)>("V_VecObjectGetPolyPoint")(d, h);
}
VK_VEC_FORWARD(CreatePolyPoint, (const VecObject* object, VecPolyPoint* out), (object, out))
VK_VEC_FORWARD(EnumObjectsInGroup,
               (VecDrawing* d, const VecGroup* g, DocCoreVecEnumCallback cb, void* user, uint32_t flags),
               (d, g, cb, user, flags))
VK_VEC_FORWARD(FreeObject, (uint32_t kind, void* desc), (kind, desc))
VK_VEC_FORWARD(GetLogPen, (const VecPenDesc* pen, VecLogPen* out), (pen, out))
VK_VEC_FORWARD(GetLogBrush, (const VecBrushDesc* brush, VecLogBrush* out), (brush, out))
VK_VEC_FORWARD(Free, (VecDrawing* d), (d))
VK_VEC_FORWARD(Init, (VecDrawing* d), (d))
VK_VEC_FORWARD(SetBackgroundColor, (VecDrawing* d, uint32_t colour), (d, colour))
VK_VEC_FORWARD(GetSize, (VecDrawing* d, int mode, uint32_t* w, uint32_t* h), (d, mode, w, h))
VK_VEC_FORWARD(SetCamera, (VecDrawing* d, const VecCamera* camera), (d, camera))
VK_VEC_FORWARD(SetPan, (VecDrawing* d, const VecDevicePoint* pan), (d, pan))
VK_VEC_FORWARD(DrawRealize, (BITMAPHANDLE* bitmap, VecDrawing* d, uint32_t flags), (bitmap, d, flags))
VK_VEC_FORWARD(AddHyperlinkA, (VecDrawing* d, const VecObject* h, const VecHyperlink* link), (d, h, link))
VK_VEC_FORWARD(AddGroupA, (VecDrawing* d, VecGroupDesc* desc, VecGroup* out, uint32_t flags), (d, desc, out, flags))
VK_VEC_FORWARD_VOID(ArrayReset, (VecArray* a, uint32_t size, uint32_t grow, uint32_t marker), (a, size, grow, marker))
VK_VEC_FORWARD(AddObjectToGroupA, (VecDrawing* d, const VecGroup* g, uint32_t kind, void* desc, VecObject* out),
               (d, g, kind, desc, out))
VK_VEC_FORWARD(InitObject, (VecObject* object), (object))
VK_VEC_FORWARD(AddObjectA, (VecDrawing* d, const VecLayer* layer, uint32_t kind, void* desc, VecObject* out),
               (d, layer, kind, desc, out))
VK_VEC_FORWARD(SetDisplayOptions, (VecDrawing* d, const VecDisplayOptions* o), (d, o))
VK_VEC_FORWARD(GetDisplayOptions, (VecDrawing* d, VecDisplayOptions* o), (d, o))
VK_VEC_FORWARD_VOID(ArrayFree, (VecArray* a), (a))
VK_VEC_FORWARD(GetObjectParallelogram, (VecDrawing* d, const VecObject* h, VecPoint* mn, VecPoint* mx, uint32_t f),
               (d, h, mn, mx, f))
VK_VEC_FORWARD(ArrayAddFast, (VecArray* a, const void* data, uint32_t length), (a, data, length))
VK_VEC_FORWARD(AddLayerA, (VecDrawing* d, VecLayerDesc* desc, VecLayer* out, uint32_t flags), (d, desc, out, flags))
VK_VEC_FORWARD(SetRotation, (VecDrawing* d, const VecPoint* a, VecObject* o, const VecPoint* c, uint32_t f),
               (d, a, o, c, f))
VK_VEC_FORWARD(SetScale, (VecDrawing* d, const VecPoint* s, VecObject* o, const VecPoint* c, uint32_t f),
               (d, s, o, c, f))
VK_VEC_FORWARD(SetTranslation, (VecDrawing* d, const VecPoint* t, VecObject* o, uint32_t f), (d, t, o, f))
VK_VEC_FORWARD(SetParallelogram, (VecDrawing* d, const VecPoint* lower, const VecPoint* upper), (d, lower, upper))
VK_VEC_FORWARD(SetOrigin, (VecDrawing* d, const VecPoint* origin), (d, origin))
VK_VEC_FORWARD(SetActiveLayer, (VecDrawing* d, const VecLayer* layer), (d, layer))
VK_VEC_FORWARD_VOID(FreePolyPoint, (VecPolyPoint* list), (list))
VK_VEC_FORWARD(DeleteObject, (VecDrawing* d, const VecObject* h, uint32_t flags), (d, h, flags))

VK_VEC_SAME(GetParallelogram) VK_VEC_SAME(GetUnit) VK_VEC_SAME(EnumObjects) VK_VEC_SAME(GetObjectA)
VK_VEC_SAME(ObjectGetPolyPoint) VK_VEC_SAME(CreatePolyPoint) VK_VEC_SAME(EnumObjectsInGroup) VK_VEC_SAME(FreeObject)
VK_VEC_SAME(GetLogPen) VK_VEC_SAME(GetLogBrush) VK_VEC_SAME(Free) VK_VEC_SAME(Init) VK_VEC_SAME(SetBackgroundColor)
VK_VEC_SAME(GetSize) VK_VEC_SAME(SetCamera) VK_VEC_SAME(SetPan) VK_VEC_SAME(DrawRealize) VK_VEC_SAME(AddHyperlinkA) VK_VEC_SAME(AddGroupA)
VK_VEC_SAME(AddObjectToGroupA) VK_VEC_SAME(InitObject) VK_VEC_SAME(AddObjectA) VK_VEC_SAME(SetDisplayOptions)
VK_VEC_SAME(GetDisplayOptions) VK_VEC_SAME(GetObjectParallelogram) VK_VEC_SAME(ArrayAddFast) VK_VEC_SAME(AddLayerA)
VK_VEC_SAME(SetRotation) VK_VEC_SAME(SetScale) VK_VEC_SAME(SetTranslation) VK_VEC_SAME(SetParallelogram)
VK_VEC_SAME(SetOrigin) VK_VEC_SAME(SetActiveLayer) VK_VEC_SAME(DeleteObject)
