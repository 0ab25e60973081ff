// Redirected PDF files: the kernel's redirected I/O under the PDF library's
// names, so memory redirections and host tables reach the PDF engine. Kernel
// failures (-1) become the statuses the engine reports.
#include "vkkrn_io.h"
#include "vkpdf.h"

VK_API(VKRHANDLE) V_PdfFileRedirectedOpen(const char* path, int flags, int mode) {
  if (!path || !*path) return VK_INVALID_RHANDLE;
  return V_RedirectedOpenUTF8(path, flags, mode);
}

VK_API(int) V_PdfFileRedirectedClose(VKRHANDLE handle) {
  if (handle == VK_INVALID_RHANDLE) return VK_ERR_INVALID_PARAMETER;
  return V_RedirectedClose(handle) < 0 ? VK_ERR_FILE_OPEN : 1;
}

VK_API(int64_t) V_PdfFileRedirectedSeek(VKRHANDLE handle, int64_t offset, int whence) {
  if (handle == VK_INVALID_RHANDLE || whence < VK_SEEK_SET || whence > VK_SEEK_END) return VK_ERR_INVALID_PARAMETER;
  const int64_t at = V_RedirectedSeek(handle, offset, whence);
  return at < 0 ? VK_ERR_FILE_SEEK : at;
}

VK_API(int64_t) V_PdfFileRedirectedReadBig(VKRHANDLE handle, void* buffer, int64_t count) {
  if (handle == VK_INVALID_RHANDLE || (!buffer && count > 0) || count < 0) return VK_ERR_INVALID_PARAMETER;
  if (count == 0) return 0;
  const int64_t got = V_RedirectedReadBig(handle, buffer, count);
  return got < 0 ? VK_ERR_FILE_READ : got;
}

VK_API(int64_t) V_PdfFileRedirectedWriteBig(VKRHANDLE handle, const void* buffer, int64_t count) {
  if (handle == VK_INVALID_RHANDLE || (!buffer && count > 0) || count < 0) return VK_ERR_INVALID_PARAMETER;
  if (count == 0) return 0;  // the kernel cuts the file on a zero-byte write
  const int64_t put = V_RedirectedWriteBig(handle, buffer, count);
  return put < 0 ? VK_ERR_FILE_WRITE : put;
}
