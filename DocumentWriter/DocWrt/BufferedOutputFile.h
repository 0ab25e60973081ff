// The buffered output file of the RTF writer. Opening, writing and closing
// belong to that writer; the record and its initial state live here.
#ifndef VK_DOCWRT_BUFFEREDOUTPUTFILE_H
#define VK_DOCWRT_BUFFEREDOUTPUTFILE_H

#include <cstdint>

constexpr uint32_t kBufferedOutputBytes = 1024;

struct BufferedOutputFile {
  int64_t handle;    // -1: closed
  int32_t open;
  int32_t tempFile;  // 1: the handle is one of the kernel's redirected temporary files
  uint8_t* buffer;   // kBufferedOutputBytes of kernel memory while open
  uint32_t fill;
};

void BufferedOutputFile_Init(BufferedOutputFile* file);

#endif
