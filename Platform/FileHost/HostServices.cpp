#include "HostServices.h"

#include <cstring>
#include <exception>
#include <memory>

#include "FilterSlot.h"
#include "HostDocument.h"
#include "HostError.h"
#include "HostOptions.h"
#include "vkkrn_io.h"
#include "vkkrn_loader.h"
#include "vkstatus.h"

namespace vkfil {
namespace {

// Serves bytes in memory under a unique redirected name for one call.
// The calling plug-in may have put plain OS files in force on its thread;
// the name is opened through the kernel's own files while it lives.
class MemoryName {
 public:
  ~MemoryName() {
    if (m_switched) V_SetRedirectFunctions(&m_table, 0, 0);
    if (m_started) V_StopRedirectToBuffer(m_redirect, nullptr, nullptr, nullptr);
  }
  int Start(const void* data, uint64_t length) {
    if (!data || length == 0) return VK_ERR_INVALID_PARAMETER;
    std::memset(m_name, 0, sizeof m_name);
    int st = V_GetUniqueRedirectFileNameA(m_name);
    if (st != VK_SUCCESS) return st;
    st = V_StartRedirectToBuffer(&m_redirect, m_name, VK_RTB_INITIAL_DATA, data, static_cast<int64_t>(length),
                                 static_cast<int64_t>(length));
    m_started = st == VK_SUCCESS;
    if (m_started && V_GetRedirectFunctions(&m_table, sizeof m_table, VK_REDIRECT_TEMP1, 0) == VK_SUCCESS)
      m_switched = V_SetRedirectFunctions(&m_table, 0, 0) == VK_SUCCESS;
    return st;
  }
  const char* Name() const { return m_name; }

 private:
  char m_name[128];
  VKRHANDLE m_redirect = VK_INVALID_RHANDLE;
  VK_REDIRECT_TABLE m_table{};
  bool m_started = false;
  bool m_switched = false;
};

// Copies a described file into the caller's record without touching its
// size word, nor the words it may not have room for.
void CopyInfo(const FilterFileInfo& from, FilterFileInfo* to) {
  const uint32_t size = to->uStructSize;
  const size_t n = std::min<size_t>(size, sizeof(FilterFileInfo));
  std::memcpy(reinterpret_cast<uint8_t*>(to) + 4, reinterpret_cast<const uint8_t*>(&from) + 4, n - 4);
}

int FileInfoByPath(const char* path, FilterFileInfo* info, uint32_t size, uint32_t flags, FilterLoadOptions* options) {
  try {
    if (!path || !info) return VK_ERR_INVALID_PARAMETER;
    if (size < VK_FILEINFO_SIZE_BASIC || info->uStructSize < VK_FILEINFO_SIZE_BASIC) return VK_ERR_RECORD_SIZE;
    OpenParams params;
    params.status = ThreadCallerStatus();
    params.expectedFormat = info->Format;
    params.slotFlags = flags & (VK_SLOT_COUNT_PAGES | VK_SLOT_KEEP_BLOCK);
    params.options = options;
    params.infoFlags = info->Flags;
    std::unique_ptr<HostDocument> doc;
    int st = HostDocument::Open(path, params, doc);
    if (st != VK_SUCCESS) return st;
    CopyInfo(doc->Info(), info);
    if (info->uStructSize >= VK_FILEINFO_SIZE) {
      info->SubBlock = nullptr;
      info->SubBlockSize = 0;
      info->SubBlockKind = VK_KIND_DEFAULT;
    }
    // With a slot to keep it, the sub-filter's block goes to the caller,
    // who later frees it through us (service 12 or its own list).
    FilterDataSlot* slot = doc->Slot().Record();
    if ((flags & VK_SLOT_KEEP_BLOCK) && slot->Block && info->uStructSize >= VK_FILEINFO_SIZE) {
      void* block = nullptr;
      uint64_t blockSize = 0;
      int32_t kind = 0;
      doc->Slot().Detach(&block, &blockSize, &kind);
      info->SubBlock = block;
      info->SubBlockSize = blockSize;
      info->SubBlockKind = kind;
    }
    return VK_SUCCESS;
  } catch (...) {
    return VK_ERR_EXCEPTION;
  }
}

int InfoFromMemory(const void* data, FilterFileInfo* info, uint32_t size, uint64_t length, uint32_t flags,
                   FilterLoadOptions* options) {
  try {
    MemoryName name;
    int st = name.Start(data, length);
    if (st != VK_SUCCESS) return st;
    return FileInfoByPath(name.Name(), info, size, flags, options);
  } catch (...) {
    return VK_ERR_EXCEPTION;
  }
}

int LoadBitmapPath(const char* path, BITMAPHANDLE* bitmap, uint32_t bitmapSize, int32_t bpp, int32_t order, int32_t,
                   RowCallback callback, void* user, FilterLoadOptions* options, FilterFileInfo* info) {
  try {
    if (!path || !callback) return VK_ERR_INVALID_PARAMETER;
    if (bitmap && bitmapSize != VK_BITMAPHANDLE_SIZE) return VK_ERR_RECORD_SIZE;
    OpenParams params;
    params.status = ThreadCallerStatus();
    params.expectedFormat = info ? info->Format : 0;
    params.options = options;
    params.infoFlags = info ? info->Flags : 0;
    std::unique_ptr<HostDocument> doc;
    int st = HostDocument::Open(path, params, doc);
    if (st != VK_SUCCESS) return st;
    PageParams page;
    page.status = params.status;
    page.page = options && options->PageNumber > 0 && options->PageNumber != VK_PAGE_FIRST_ALIAS ? options->PageNumber : 1;
    page.bpp = bpp;
    page.order = order;
    page.forward = callback;
    page.user = user;
    page.forwardInfo = info;
    page.options = options;
    return doc->LoadPage(page, nullptr);
  } catch (...) {
    return VK_ERR_EXCEPTION;
  }
}

int LoadBitmapMemory(const void* data, BITMAPHANDLE* bitmap, uint32_t bitmapSize, int32_t bpp, int32_t order,
                     int32_t flags, RowCallback callback, void* user, uint64_t length, FilterLoadOptions* options,
                     FilterFileInfo* info) {
  try {
    MemoryName name;
    int st = name.Start(data, length);
    if (st != VK_SUCCESS) return st;
    return LoadBitmapPath(name.Name(), bitmap, bitmapSize, bpp, order, flags, callback, user, options, info);
  } catch (...) {
    return VK_ERR_EXCEPTION;
  }
}

int LoadEngineMemory(const void* data, void*, uint64_t length, FilterLoadOptions* options, FilterFileInfo* info,
                     void* engine) {
  try {
    if (!engine) return VK_ERR_NULL_POINTER;
    MemoryName name;
    int st = name.Start(data, length);
    if (st != VK_SUCCESS) return st;
    OpenParams params;
    params.status = ThreadCallerStatus();
    params.expectedFormat = info ? info->Format : 0;
    params.options = options;
    params.infoFlags = info ? info->Flags : 0;
    std::unique_ptr<HostDocument> doc;
    st = HostDocument::Open(name.Name(), params, doc);
    if (st != VK_SUCCESS) return st;
    PageParams page;
    page.status = params.status;
    page.page = options && options->PageNumber > 0 && options->PageNumber != VK_PAGE_FIRST_ALIAS ? options->PageNumber : 1;
    page.engine = engine;
    page.options = options;
    return doc->LoadPage(page, nullptr);
  } catch (...) {
    return VK_ERR_EXCEPTION;
  }
}

int DocCoreLoadFile(const char* path, uint64_t target, FilterLoadOptions* options, FilterFileInfo* info) {
  try {
    if (!path || !target) return VK_ERR_NULL_POINTER;
    OpenParams params;
    params.status = ThreadCallerStatus();
    params.expectedFormat = info ? info->Format : 0;
    params.options = options;
    params.infoFlags = info ? info->Flags : 0;
    params.docCore = reinterpret_cast<DocCoreOutputRecord*>(static_cast<uintptr_t>(target));
    std::unique_ptr<HostDocument> doc;
    int st = HostDocument::Open(path, params, doc);
    if (st != VK_SUCCESS) return st;
    if (doc->IsImage()) return VK_ERR_NOT_AVAILABLE;
    if (info && info->uStructSize >= VK_FILEINFO_SIZE_BASIC) CopyInfo(doc->Info(), info);
    return VK_SUCCESS;
  } catch (...) {
    return VK_ERR_EXCEPTION;
  }
}

int DocCoreLoadMemory(const void* data, uint64_t target, uint64_t length, FilterLoadOptions* options,
                      FilterFileInfo* info) {
  try {
    MemoryName name;
    int st = name.Start(data, length);
    if (st != VK_SUCCESS) return st;
    return DocCoreLoadFile(name.Name(), target, options, info);
  } catch (...) {
    return VK_ERR_EXCEPTION;
  }
}

int LoadFileService(const char* path, BITMAPHANDLE* bitmap, uint32_t bitmapSize, int32_t bpp, int32_t order,
                    int32_t, FilterLoadOptions* options) {
  return V_LoadFileA(path, bitmap, bitmapSize, bpp, order, VK_LF_ALLOCATE | VK_LF_STORE, nullptr, options);
}

int BitmapToGlobal(void** handle, BITMAPHANDLE* bitmap, int32_t format, int32_t bpp, int32_t quality, uint64_t* size,
                   void*) {
  return V_SaveBitmapMemoryA(handle, bitmap, format, bpp, quality, size);
}

int ReleaseDocCore(void* handle) {
  if (!handle) return VK_ERR_NULL_POINTER;
  static void* module = LoadLibrary("libvkdoccore.so");
  using DeleteHandle = int (*)(void*);
  auto fn = module ? reinterpret_cast<DeleteHandle>(GetProcAddress(module, "V_DC_DeleteHandle")) : nullptr;
  return fn ? fn(handle) : VK_ERR_NOT_AVAILABLE;
}

// Cached drawings may always be reused: the host keeps no state they miss.
int ReuseDrawings() { return 0; }

int ReleaseSubBlock(int32_t kind, void* block, uint64_t size, int32_t) {
  try {
    return ReleaseBlock(kind, block, size);
  } catch (...) {
    return VK_ERR_EXCEPTION;
  }
}

// Nesting state a plug-in saves around a nested request of its own.
thread_local uint64_t t_nestingState = 0;
uint64_t SaveState() { return t_nestingState; }
void RestoreState(uint64_t state) { t_nestingState = state; }

}  // namespace

void* GetHostService(int32_t number) {
  switch (number) {
    case VK_SVC_INFO_FROM_MEMORY: return reinterpret_cast<void*>(&InfoFromMemory);
    case VK_SVC_BITMAP_TO_GLOBAL: return reinterpret_cast<void*>(&BitmapToGlobal);
    case VK_SVC_RELEASE_DOCCORE: return reinterpret_cast<void*>(&ReleaseDocCore);
    case VK_SVC_REUSE_DRAWINGS: return reinterpret_cast<void*>(&ReuseDrawings);
    case VK_SVC_RELEASE_SUBBLOCK: return reinterpret_cast<void*>(&ReleaseSubBlock);
    case VK_SVC_RESTORE_STATE: return reinterpret_cast<void*>(&RestoreState);
    case VK_SVC_SAVE_STATE: return reinterpret_cast<void*>(&SaveState);
    case VK_SVC_NOTE_FAILURE: return reinterpret_cast<void*>(&NotePluginCause);
    default: return nullptr;
  }
}

static void* ServiceGetterEntry(int32_t number) { return GetHostService(number); }

// The functions both records carry, at their own offsets.
template <typename Record>
static void InstallCommon(Record& r) {
  r.FileInfoByPath = FileInfoByPath;
  r.LoadFromMemory = V_LoadBitmapMemoryA;
  r.LoadFile = LoadFileService;
  r.UnitConvert = V_ConvertUnit;
  r.NormaliseSettings = V_NormalisePageSettings;
  r.GetService = ServiceGetterEntry;
}

void InstallHostFunctions(FilterInfoRecord& r) {
  InstallCommon(r);
  r.InfoFromMemory = InfoFromMemory;
}

void InstallHostFunctions(FilterLoadRecord& r) {
  InstallCommon(r);
  r.LoadBitmapPath = LoadBitmapPath;
  r.LoadBitmapMemory = LoadBitmapMemory;
  r.LoadEngineMemory = LoadEngineMemory;
  r.LoadDocCoreFile = DocCoreLoadFile;
  r.LoadDocCoreMemory = DocCoreLoadMemory;
}

}  // namespace vkfil
