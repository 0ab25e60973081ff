/*
 * Reads or writes a whole file in one call through the kernel's redirected file functions, and
 * answers two questions about a path: whether it is redirected and what its last extension is.
 * Both whole-file functions return 1 or a VK_ERR status and hold the handle in a small guard
 * object, so early returns close it too. A successful read hands over a block that the caller must
 * free.
 */
#include "Tools.h"

#include <fcntl.h>

#include <cstring>

#include "ApiUtils.h"
#include "vkkrn.h"

namespace {

struct OpenFile {
  VKRHANDLE handle;
  ~OpenFile() {
    if (handle != VK_INVALID_RHANDLE) V_RedirectedClose(handle);
  }
};

}  // namespace

int Tools_ReadWholeFile(const char* path, char** text, uint64_t* size) {
  if (text) *text = nullptr;
  if (size) *size = 0;
  if (!path || !text || !size) return VK_ERR_INVALID_PARAMETER;
  OpenFile file{V_RedirectedOpenUTF8(path, 0, 256)};
  if (file.handle == VK_INVALID_RHANDLE) return VK_ERR_FILE_OPEN;
  const int64_t start = V_RedirectedSeek(file.handle, 0, VK_SEEK_CUR);
  if (start < 0) return VK_ERR_FILE_SEEK;
  const int64_t end = V_RedirectedSeek(file.handle, 0, VK_SEEK_END);
  if (end < 0) return VK_ERR_FILE_SEEK;
  // An empty file ends here, so length below is at least 1.
  if (end <= start) return VK_ERR_FILE_READ;
  const uint64_t length = static_cast<uint64_t>(end - start);
  if (V_RedirectedSeek(file.handle, start, VK_SEEK_SET) != start) return VK_ERR_FILE_SEEK;
  char* data = static_cast<char*>(V_LocalAllocInit(length + 2, 1, VK_SRC));
  if (!data) return VK_ERR_NO_MEMORY;
  uint64_t total = 0;
  while (total < length) {
    // One read may bring less than asked, so the loop carries on from total; an early end or an
    // error leaves total short and the block is freed below.
    const int64_t got = V_RedirectedReadBig(file.handle, data + total, static_cast<int64_t>(length - total));
    if (got <= 0) break;
    total += static_cast<uint64_t>(got);
  }
  if (total != length) {
    V_LocalFree(data, VK_SRC);
    return VK_ERR_FILE_READ;
  }
  data[length] = 0;
  *text = data;
  *size = length;
  return 1;
}

int Tools_WriteWholeFile(const char* path, const void* data, uint64_t size) {
  if (!path || (!data && size)) return VK_ERR_INVALID_PARAMETER;
  // Created when missing, readable by its owner afterwards.
  OpenFile file{V_RedirectedOpenUTF8(path, O_WRONLY | O_CREAT | O_TRUNC, 0600)};
  if (file.handle == VK_INVALID_RHANDLE) return VK_ERR_FILE_OPEN;
  const int64_t written = size ? V_RedirectedWriteBig(file.handle, data, static_cast<int64_t>(size)) : 0;
  return written > 0 ? 1 : VK_ERR_FILE_WRITE;
}

int Tools_IsNotRedirected(const char* path) { return path && !V_UsesRedirectIO(path, -1) ? 1 : 0; }

// For "page.old.html" the first call gives "old.html", the next "html", and the one after that
// null, which ends the loop.
const char* Tools_LastExtension(const char* path) {
  if (!path) return nullptr;
  const char* extension = PathFindExtension(path);
  if (!extension) return nullptr;
  // PathFindExtension answers after the first "."; repeat for the last.
  for (const char* next = PathFindExtension(extension); next; next = PathFindExtension(extension)) extension = next;
  return extension;
}
