// A temporary file a writer keeps open while it works, and the routine that
// closes and removes it.
#ifndef VK_DOCWRT_TEMPFILERECORD_H
#define VK_DOCWRT_TEMPFILERECORD_H

#include <cstdint>

enum TempFileKind : uint32_t {
  kTempFileRedirected = 0,
  kTempFileRedirectedTemp = 1,
  kTempFileRedirectedTemp2 = 2,
  kTempFileOs = 3,
};

struct TempFileRecord {
  uint32_t kind;
  int64_t handle;  // -1: closed
  const char* path;  // not owned
};

// Closes the handle by its kind and deletes the file; the path stays the caller's.
void TempFile_CloseAndDelete(TempFileRecord* record);

#endif
