// Huge memory blocks: ordinary blocks below the window limit, mapped
// windows over an anonymous or temporary-file mapping above it.
#include "Codec1/HugeMemory.h"

#include <dlfcn.h>
#include <string.h>

#include <atomic>

#include "vkkrn_io.h"
#include "vkkrn_sync.h"
#include "vkstatus.h"

namespace {

// Provides blocks of memory that may be too large to hold or map in one piece. V_AllocHugeMemory
// picks a plain block or a mapping, and for a mapping the handle keeps one view at a time, which
// V_AccessHugeMemory moves through MapWindow when a request falls outside it. A pointer into a
// mapped block therefore holds only until an access that moves the view. The handle carries this
// state without a lock, and V_FreeHugeMemory releases whichever form was made.
std::atomic<int> g_allowAnonymous{1};

constexpr int32_t kNoHandle = VK_ERR_NULL_POINTER;

// Maps a view that covers offset and length, and more if the limit allows. The caller must have
// checked the range against Size and unmapped the old view, since Data is simply overwritten.
int MapWindow(HugeMemory* h, uint64_t offset, uint64_t length) {
  // A view has to start on a granularity boundary, so the start is rounded down and the gap added
  // to the need. With a granularity of 65536, offset 70000 and length 100 map from 65536 and need
  // 4564 bytes.
  h->ViewOffset = offset / h->Granularity * h->Granularity;
  const uint64_t rest = h->Size - h->ViewOffset;
  const uint64_t needed = length + (offset - h->ViewOffset);
  uint64_t window;
  if (h->WindowLimit == 0 || h->WindowLimit >= rest)
    window = rest;
  else if (needed <= h->WindowLimit)
    window = h->WindowLimit;
  else
    window = rest < needed ? rest : needed;
  for (;;) {
    if (window < needed)
      window = needed;
    void* view = MapViewOfFile(h->Mapping, VK_FILE_MAP_WRITE, static_cast<uint32_t>(h->ViewOffset >> 32),
                               static_cast<uint32_t>(h->ViewOffset), static_cast<size_t>(window));
    if (view) {
      h->Data = view;
      h->ViewSize = window;
      return 1;
    }
    if (window <= needed)
      return VK_ERR_NO_MEMORY;
    // A smaller view may still find address space, so the size is halved until only the needed
    // bytes are asked for; if that fails too, the call gives up.
    window /= 2;
  }
}

// A temporary file of size bytes behind the mapping; the name is removed as
// soon as the mapping holds the file, so nothing is left behind.
VKHANDLE FileBackedMapping(uint64_t size, int64_t* file) {
  char name[VK_MAX_PATH + 1] = {0};
  if (V_GetTempFileNameA(name, "vkh") != 1 && name[0] == 0)
    return nullptr;
  intptr_t fd = V_OsCreat(name, 8);
  VKHANDLE mapping = nullptr;
  // Writing one byte at size - 1 gives the file its full length without writing the rest. This
  // needs a size of at least 1, which the allocator ensures.
  if (fd >= 0 && V_OsSeek(fd, static_cast<int64_t>(size) - 1, 0) == static_cast<int64_t>(size) - 1) {
    const uint8_t zero = 0;
    if (V_OsWrite(fd, &zero, 1) == 1)
      mapping = V_WinCreateFileMappingA(fd, 0x8000004, static_cast<uint32_t>(size >> 32),
                                        static_cast<uint32_t>(size));
  }
  V_DeleteTempFileA(name);
  if (!mapping) {
    // On failure the descriptor is closed here; on success it passes to the caller through file
    // and is closed with the block.
    if (fd >= 0)
      V_OsClose(fd, 0);
    return nullptr;
  }
  *file = fd;
  return mapping;
}

}  // namespace

// Affects later allocations only; with 0 they go straight to the temporary file when a plain block
// won't do.
void HugeMemoryAllowAnonymous(int allow) { g_allowAnonymous = allow ? 1 : 0; }

HugeMemoryHandle V_AllocHugeMemory(uint64_t size, uint64_t windowLimit) {
  HugeMemory* h = static_cast<HugeMemory*>(V_LocalAllocInit(1, sizeof(HugeMemory), __LINE__, __FILE__));
  if (!h)
    return nullptr;
  // -1 marks a block with no backing file, because 0 is a valid descriptor.
  h->File = -1;
  h->WindowLimit = windowLimit;
  if (h->WindowLimit == 0) {
    int64_t limit = V_IntGetMaximumConventionalMemorySize(-1);
    h->WindowLimit = limit > 0 ? static_cast<uint64_t>(limit) : 0;
  }
  if (size == 0)
    size = 1;
  // A limit of 0 means no limit, so a plain block is tried at any size. If that allocation fails,
  // the code falls through to a mapping.
  if (h->WindowLimit == 0 || size <= h->WindowLimit) {
    h->Data = V_LocalAlloc(static_cast<size_t>(size), 1, __LINE__, __FILE__);
    if (h->Data) {
      h->Size = size;
      h->OwnsData = 1;
      return h;
    }
  }
  if (g_allowAnonymous)
    h->Mapping = V_WinCreateFileMappingA(-1, VK_PAGE_READWRITE, static_cast<uint32_t>(size >> 32),
                                         static_cast<uint32_t>(size));
  if (!h->Mapping)
    h->Mapping = FileBackedMapping(size, &h->File);
  if (!h->Mapping) {
    V_LocalFree(h, __LINE__, __FILE__);
    return nullptr;
  }
  VK_SYSTEM_INFO info;
  memset(&info, 0, sizeof(info));
  V_GetSystemInfo(&info);
  h->Granularity = info.dwAllocationGranularity ? info.dwAllocationGranularity : 1;
  h->Size = size;
  h->Mapped = 1;
  // Views start on granularity boundaries, so a smaller limit could not reach from one boundary to
  // the next.
  if (h->WindowLimit < h->Granularity)
    h->WindowLimit = h->Granularity;
  // Mapping a first view now makes a block that cannot be mapped fail at allocation and not at
  // first use.
  if (MapWindow(h, 0, size < h->Granularity ? size : h->Granularity) != 1) {
    if (h->File != -1)
      V_OsClose(static_cast<intptr_t>(h->File), 0);
    V_WinCloseHandle(h->Mapping);
    V_LocalFree(h, __LINE__, __FILE__);
    return nullptr;
  }
  return h;
}

void V_FreeHugeMemory(HugeMemoryHandle h) {
  if (!h)
    return;
  if (h->Mapped) {
    // Data is null here if the last attempt to move the view failed.
    if (h->Data)
      V_UnmapViewOfFile(h->Data);
    V_WinCloseHandle(h->Mapping);
    if (h->File != -1)
      V_OsClose(static_cast<intptr_t>(h->File), 0);
  } else if (h->OwnsData) {
    V_LocalFree(h->Data, __LINE__, __FILE__);
  }
  V_LocalFree(h, __LINE__, __FILE__);
}

int V_AccessHugeMemory(HugeMemoryHandle h, void** pointer, uint64_t offset, uint64_t length, uint64_t* available) {
  if (!h)
    return kNoHandle;
  // Comparing length with Size - offset, after offset is known to be in range, avoids an overflow
  // in offset + length.
  if (!pointer || offset > h->Size || length > h->Size - offset)
    return VK_ERR_INVALID_PARAMETER;
  if (!h->Mapped) {
    *pointer = static_cast<uint8_t*>(h->Data) + offset;
    if (available)
      *available = h->Size - offset;
    return 1;
  }
  // A request inside the current view keeps it, so pointers handed out earlier stay valid.
  const bool covered = h->Data && h->ViewSize >= length && offset >= h->ViewOffset &&
                       offset + length <= h->ViewOffset + h->ViewSize;
  if (!covered) {
    if (h->Data)
      V_UnmapViewOfFile(h->Data);
    // Cleared before mapping so that a failure leaves no stale view: a later access maps afresh
    // and the free skips the unmap.
    h->Data = nullptr;
    int status = MapWindow(h, offset, length);
    if (status != 1)
      return status;
  }
  *pointer = static_cast<uint8_t*>(h->Data) + (offset - h->ViewOffset);
  if (available)
    *available = h->ViewOffset + h->ViewSize - offset;
  return 1;
}

int V_ZeroHugeMemory(HugeMemoryHandle h, uint64_t offset, uint64_t length) {
  if (!h)
    return kNoHandle;
  if (offset > h->Size || length > h->Size - offset)
    return VK_ERR_INVALID_PARAMETER;
  if (!h->Mapped) {
    memset(static_cast<uint8_t*>(h->Data) + offset, 0, static_cast<size_t>(length));
    return 1;
  }
  while (length > 0) {
    void* at = nullptr;
    uint64_t available = 0;
    // Asks for a single byte and uses available to learn how far the view reaches, so each pass
    // clears as much as is mapped. This can move the view and end earlier pointers.
    int status = V_AccessHugeMemory(h, &at, offset, 1, &available);
    if (status != 1)
      return status;
    uint64_t n = available < length ? available : length;
    memset(at, 0, static_cast<size_t>(n));
    offset += n;
    length -= n;
  }
  return 1;
}

void* HugeMemoryAt(HugeMemoryHandle h, int64_t offset, int64_t length) {
  void* at = nullptr;
  // Negative values are refused before the casts, which would turn them into huge unsigned ones.
  if (offset < 0 || length < 0 ||
      V_AccessHugeMemory(h, &at, static_cast<uint64_t>(offset), static_cast<uint64_t>(length), nullptr) != 1)
    return nullptr;
  return at;
}

// Looks only at what is mapped now and never moves the view, so other pointers survive the call.
// Null can mean just that the offset lies outside the current view.
const void* HugeMemoryPeek(HugeMemoryHandle h, int64_t offset) {
  if (!h || offset < 0 || static_cast<uint64_t>(offset) >= h->Size || !h->Data)
    return nullptr;
  const uint64_t at = static_cast<uint64_t>(offset);
  if (!h->Mapped)
    return static_cast<const uint8_t*>(h->Data) + at;
  if (at < h->ViewOffset || at >= h->ViewOffset + h->ViewSize)
    return nullptr;
  return static_cast<const uint8_t*>(h->Data) + (at - h->ViewOffset);
}

int KernelManageMemory(int request, intptr_t size, intptr_t reserved) {
  using Manage = int (*)(int, intptr_t, intptr_t);
  static std::atomic<Manage> kernel{nullptr};
  Manage f = kernel.load();
  if (!f) {
    // The kernel's definition, whatever else of that name is loaded first.
    Dl_info info;
    // The library that holds V_GetMemoryReserved is looked up by address, and V_ManageMemory is
    // then sought through that library's own handle.
    if (dladdr(reinterpret_cast<void*>(&V_GetMemoryReserved), &info) && info.dli_fname) {
      void* module = dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD);
      if (module) {
        f = reinterpret_cast<Manage>(dlsym(module, "V_ManageMemory"));
        // RTLD_NOLOAD only took another reference to a library already loaded, so dropping it
        // leaves f valid.
        dlclose(module);
      }
    }
    // A failed lookup is not cached, so the next call tries again.
    if (!f)
      return VK_ERR_NOT_AVAILABLE;
    kernel.store(f);
  }
  return f(request, size, reserved);
}
