// The workbook stream copied through the shared compound-file reader, when
// the plug-in's own reader cannot read the file.
#include <new>

#include "CompoundFile.h"
#include "CompoundFileStream.h"
#include "MultiRedirectIO.h"
#include "Workbook.h"
#include "vkkrn_memory.h"
#include "vkstatus.h"

namespace workbook_copy_detail {

// Copies the workbook stream block by block into a temporary file and describes the copy in
// cfile.workbookStream, where Load picks it up. The temporary handle stays open in cfile after
// success, while the compound-file objects live only for the call.
constexpr uint64_t kChunk = 500000;

struct SharedCfb {
  ~SharedCfb() {
    // The stream is freed before the file it was opened from, on every return path.
    if (stream) CfbStream_Free(stream);
    if (file) CfbFile_Delete(&file);
  }
  CfbFile* file = nullptr;
  CfbStream* stream = nullptr;
};

}  // namespace workbook_copy_detail

int XlsWorkbook::CopyWorkbookStream() {
  if (input == 0 || input == VK_INVALID_RHANDLE) return VK_ERR_INVALID_PARAMETER;
  try {
    // Clears what a failed XlsCFile_Open may have left, since the same cfile members are filled
    // again below.
    XlsCFile_Close(this);
    workbook_copy_detail::SharedCfb cfb;
    V_RedirectedSeek(input, 0, VK_SEEK_SET);
    CfbFile_NewFromHandle(&cfb.file, input);
    if (!cfb.file) return VK_ERR_FILE_READ;
    if (!CfbFile_OpenPtr(&cfb.file, false, false)) return VK_ERR_FORMAT;
    // "Workbook" wins when a file carries both streams.
    const char* name = CfbFile::Exists(&cfb.file, "Workbook") ? "Workbook"
                       : CfbFile::Exists(&cfb.file, "Book")   ? "Book"
                                                              : nullptr;
    if (!name) return VK_ERR_FORMAT;
    CfbFile_OpenStreamTo(&cfb.stream, &cfb.file, name, false, 0);
    if (!cfb.stream) return VK_ERR_FORMAT;
    XlsCFileState& cf = cfile;
    int status = V_GetTempFileNameA(cf.tempPath, "XLS");
    if (status != VK_SUCCESS) return status;
    // The name is registered before the file is opened and the handle once it exists; without a
    // redirect object both steps are left out.
    if (redirect && redirect->RegisterName(cf.tempPath, redirect->KernelTable(VK_REDIRECT_TEMP2)) != VK_SUCCESS)
      return VK_ERR_NO_MEMORY;
    cf.tempHandle = V_RedirectedOpenA(cf.tempPath, 66, 0x180);
    if (cf.tempHandle == VK_INVALID_RHANDLE) return VK_ERR_FILE_CREATE;
    if (redirect) redirect->RegisterHandle(cf.tempHandle, redirect->KernelTable(VK_REDIRECT_TEMP2));
    XlsStreamCopy& copy = cf.workbookStream;
    copy.handle = cf.tempHandle;
    copy.base = V_RedirectedSeek(cf.tempHandle, 0, VK_SEEK_CUR);
    copy.position = 0;
    copy.length = 0;
    const uint64_t size = CfbStream::Size(cfb.stream);
    // A stream of 1,200,000 bytes is copied as 500,000, 500,000 and 200,000; a smaller stream gets
    // a buffer of just its own size.
    const uint64_t chunk = size < workbook_copy_detail::kChunk ? size : workbook_copy_detail::kChunk;
    // An empty stream succeeds with length 0 and no buffer is requested.
    if (chunk == 0) return VK_SUCCESS;
    uint8_t* buffer = static_cast<uint8_t*>(V_LocalAlloc(static_cast<size_t>(chunk), 1, __LINE__, __FILE__));
    if (!buffer) return VK_ERR_NO_MEMORY;
    CfbStream_Seek(cfb.stream, 0);
    status = VK_SUCCESS;
    for (uint64_t done = 0; done < size;) {
      const uint64_t want = size - done < chunk ? size - done : chunk;
      const uint64_t got = CfbStream_ReadIfOpen(cfb.stream, buffer, want);
      // A stream that ends early is not an error here; length then tells how much was really
      // copied.
      if (got == 0) break;
      if (V_RedirectedWrite(cf.tempHandle, buffer, static_cast<int32_t>(got)) != static_cast<int32_t>(got)) {
        status = VK_ERR_FILE_WRITE;
        // Leaves the loop instead of the function, so the buffer is still freed.
        break;
      }
      done += got;
      copy.length += static_cast<int64_t>(got);
    }
    V_LocalFree(buffer, __LINE__, __FILE__);
    return status;
  } catch (...) {
    return VK_ERR_READER_EXCEPTION;
  }
}
