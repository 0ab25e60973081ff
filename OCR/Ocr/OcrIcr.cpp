/*
 * Binds the ICR codec library on first use and forwards calls to its functions, and loads numbered
 * ICR models from the engine's directories. Each Icr_Segment call goes through Icr_BindCodec and
 * then fetches its function by index from the one shared loader. Both steps take the same lock.
 * Model loading does not involve the codec.
 */
#include "OcrIcr.h"

#include <cstdio>
#include <mutex>
#include <string>

#include "OcrEngine.h"
#include "vkkrn_loader.h"
#include "vkkrn_misc.h"
#include "vkstatus.h"

namespace vkocr {

namespace {

const char kKey[] = "Vorksuite.Icr.IcrCodec";
// The order is fixed: the wrappers below pass positions 0 to 5 in this table to Function.
const char* const kFunctions[] = {"V_IcrSegmentWordInfo",        "V_IcrSegmentGetWordVectors",
                                  "V_IcrSegmentWordFreeHandle",  "V_IcrSegmentFreeWordVectors",
                                  "V_IcrSegmentWordAreas",       "V_IcrSegmentFreeWordAreas"};

typedef intptr_t (*Proc1)(void*);
typedef intptr_t (*Proc2)(void*, void*);
typedef intptr_t (*Proc3)(void*, void*, void*);

// One process-wide binding; the loader unloads the library when the OCR
// library itself goes.
std::recursive_mutex& BindLock() {
  static std::recursive_mutex lock;
  return lock;
}

V_DllLoader& Loader() {
  static V_DllLoader loader;
  return loader;
}

void* Function(int index) {
  std::lock_guard<std::recursive_mutex> hold(BindLock());
  return Loader().GetFunction(kFunctions[index]);
}

}  // namespace

// Binding is all or nothing. Once loaded, later calls take the lock, see that and return 1.
int32_t Icr_BindCodec() {
  std::lock_guard<std::recursive_mutex> hold(BindLock());
  V_DllLoader& loader = Loader();
  if (loader.IsLoaded()) return 1;
  if (loader.LoadLib(60, -1, kKey) != 1) return VK_ERR_NO_ICR_CODEC;
  for (const char* name : kFunctions)
    if (loader.AddFunction(name) != 1 || !loader.GetFunction(name)) {
      // Unloading a partly bound library keeps IsLoaded from reporting it as ready, so the next
      // call starts over.
      loader.Unload();
      return VK_ERR_NO_ICR_CODEC;
    }
  return 1;
}

int32_t Icr_SegmentWordInfo(void* a, void* b, void* c) {
  int32_t status = Icr_BindCodec();
  if (status != 1) return status;
  auto call = reinterpret_cast<Proc3>(Function(0));
  // The codec's own result is passed on, narrowed to 32 bits.
  return call ? static_cast<int32_t>(call(a, b, c)) : VK_ERR_NO_ICR_CODEC;
}

int32_t Icr_SegmentGetWordVectors(void* a, void* b) {
  int32_t status = Icr_BindCodec();
  if (status != 1) return status;
  auto call = reinterpret_cast<Proc2>(Function(1));
  return call ? static_cast<int32_t>(call(a, b)) : VK_ERR_NO_ICR_CODEC;
}

int32_t Icr_SegmentWordFreeHandle(void* handle) {
  int32_t status = Icr_BindCodec();
  if (status != 1) return status;
  auto call = reinterpret_cast<Proc1>(Function(2));
  if (!call) return VK_ERR_NO_ICR_CODEC;
  // The codec's return value is dropped; 1 means only that the call was made.
  call(handle);
  return 1;
}

int32_t Icr_SegmentFreeWordVectors(void* vectors) {
  int32_t status = Icr_BindCodec();
  if (status != 1) return status;
  auto call = reinterpret_cast<Proc1>(Function(3));
  if (!call) return VK_ERR_NO_ICR_CODEC;
  call(vectors);
  return 1;
}

int32_t Icr_SegmentWordAreas(void* a, void* b, void* c) {
  int32_t status = Icr_BindCodec();
  if (status != 1) return status;
  auto call = reinterpret_cast<Proc3>(Function(4));
  return call ? static_cast<int32_t>(call(a, b, c)) : VK_ERR_NO_ICR_CODEC;
}

int32_t Icr_SegmentFreeWordAreas(void* areas) {
  int32_t status = Icr_BindCodec();
  if (status != 1) return status;
  auto call = reinterpret_cast<Proc1>(Function(5));
  if (!call) return VK_ERR_NO_ICR_CODEC;
  call(areas);
  return 1;
}

// Searches the directory list alone, without the runtime-file callback, so an engine that has no
// list gets the finder's 2. The model stays null on every failure, and on success the caller owns
// it and releases it with Icr_DestroyModel.
int32_t Icr_LoadModel(int32_t part, OcrEngine* engine, void** model, void*, int32_t* classes) {
  static const int32_t kClasses[9] = {0, 0, 10, 37, 20, 67, 3, 47, 30};
  if (!model) return VK_ERR_INVALID_PARAMETER;
  *model = nullptr;
  // This range also keeps the index into kClasses within its nine entries.
  if (!engine || part < 1 || part > 8) return VK_ERR_INVALID_PARAMETER;
  char name[32];
  // Part 3 gives "VORK.icr.en.p3.bin".
  snprintf(name, sizeof(name), "VORK.icr.en.p%d.bin", part);
  std::string path;
  int32_t status = OcrEngine_FindFileInDirectories(engine->GetDirectoryList(), name, &path);
  if (status != 1) return status;
  void* created = nullptr;
  status = V_Krn_MLCreateEngineA(path.c_str(), &created);
  if (status != 1) return status;
  *model = created;
  // Part 2 reports 10 and part 3 reports 37; part 1 leaves the caller's value untouched.
  if (part >= 2 && classes) *classes = kClasses[part];
  return 1;
}

// Defines Icr_LoadModelP1 to Icr_LoadModelP8, one function for each part with the number fixed.
// The unused pointer is passed along but never read.
#define ICR_MODEL_LOADER(n)                                                                        \
  int32_t Icr_LoadModelP##n(OcrEngine* engine, void** model, void* unused, int32_t* classes) {     \
    return Icr_LoadModel(n, engine, model, unused, classes);                                       \
  }
ICR_MODEL_LOADER(1)
ICR_MODEL_LOADER(2)
ICR_MODEL_LOADER(3)
ICR_MODEL_LOADER(4)
ICR_MODEL_LOADER(5)
ICR_MODEL_LOADER(6)
ICR_MODEL_LOADER(7)
ICR_MODEL_LOADER(8)
#undef ICR_MODEL_LOADER

void Icr_DestroyModel(void* model) {
  if (model) V_Krn_MLDestroyEngine(model);
}

}  // namespace vkocr
