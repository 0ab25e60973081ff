// File functions through which the zip library reads and writes archives
// with the kernel's redirected I/O (the DOCX writer writes its package so).
#ifndef VK_DOCWRT_ZIPIO_H
#define VK_DOCWRT_ZIPIO_H

#include <cstdint>

#include <minizip/ioapi.h>

// The stream behind each open archive file; process heap, not kernel memory.
struct ZipIoStream {
  int64_t handle;
  int32_t error;
};

// Failures held for the archive's writer. The zip library leaks the entry it
// is opening when that entry's header cannot be written; with a record
// given, a failed write is told to the library as done (nothing more is
// written), recorded here for the writer to check after each entry, and
// given back again when the archive closes.
struct ZipIoStatus {
  int32_t error = 0;
};

// status null: every failure is told to the zip library at once.
void ZipIo_InitFunctions(zlib_filefunc64_def* table, ZipIoStatus* status = nullptr);

#endif
