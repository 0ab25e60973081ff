// The engine's file objects: a path and four functions over the kernel's
// redirected I/O, so memory redirections and host tables reach the engine.
#include <atomic>
#include <cstring>

#include "vkkrn_io.h"
#include "vkkrn_memory.h"
#include "vkpdf.h"

namespace pdf_file_object_detail {

constexpr uint32_t kFileObjectTag = 0x4F465056;  // "VPFO"
std::atomic<int64_t> g_freedObjects{0};

int64_t RedirectedOpenForEngine(const char* path, int64_t) {
  const VKRHANDLE h = V_PdfFileRedirectedOpen(path, 0, 0);
  return h == VK_INVALID_RHANDLE ? -1 : static_cast<int64_t>(h);
}

int32_t RedirectedReadForEngine(int64_t handle, void* buffer, int32_t count, int64_t) {
  const int64_t got = V_PdfFileRedirectedReadBig(static_cast<VKRHANDLE>(handle), buffer, count);
  return got < 0 ? -1 : static_cast<int32_t>(got);
}

int64_t RedirectedSeekForEngine(int64_t handle, int64_t offset, int32_t origin, int64_t) {
  const int64_t at = V_PdfFileRedirectedSeek(static_cast<VKRHANDLE>(handle), offset, origin);
  return at < 0 ? -1 : at;
}

void RedirectedCloseForEngine(int64_t handle, int64_t) { V_PdfFileRedirectedClose(static_cast<VKRHANDLE>(handle)); }

}  // namespace pdf_file_object_detail

namespace pfo = pdf_file_object_detail;

VK_API(PdfEngineFileObject*) V_PdfFileCreateFromPath(const char* path) {
  if (!path || !*path) return nullptr;
  auto* file = static_cast<PdfEngineFileObject*>(V_LocalAllocInit(1, sizeof(PdfEngineFileObject), __LINE__, __FILE__));
  if (!file) return nullptr;
  const size_t length = strlen(path);
  file->path = static_cast<char*>(V_LocalAlloc(length + 1, 1, __LINE__, __FILE__));
  if (!file->path) {
    V_LocalFree(file, __LINE__, __FILE__);
    return nullptr;
  }
  memcpy(file->path, path, length + 1);
  file->tag = pfo::kFileObjectTag;
  file->handle = -1;
  file->status = 1;
  file->open = pfo::RedirectedOpenForEngine;
  file->read = pfo::RedirectedReadForEngine;
  file->seek = pfo::RedirectedSeekForEngine;
  file->close = pfo::RedirectedCloseForEngine;
  return file;
}

VK_API(void) V_PdfFileFreeFile(PdfEngineFileObject* file) {
  if (!file || file->tag != pfo::kFileObjectTag) return;
  if (file->openedByEngine && file->handle != -1 && file->close) file->close(file->handle, file->user);
  file->tag = 0;
  V_LocalFree(file->path, __LINE__, __FILE__);
  V_LocalFree(file, __LINE__, __FILE__);
  pfo::g_freedObjects.fetch_add(1);
}

VK_API(void) V_PdfFileFreeFiles(PdfEngineFileObject** files, int32_t count) {
  if (!files) return;
  for (int32_t i = 0; i < count; ++i) {
    V_PdfFileFreeFile(files[i]);
    files[i] = nullptr;
  }
}

VK_API(int64_t) V_PdfFileFreedCount(void) { return pfo::g_freedObjects.load(); }
