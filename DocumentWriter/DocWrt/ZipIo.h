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

void ZipIo_InitFunctions(zlib_filefunc64_def* table);

#endif
