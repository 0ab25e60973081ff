// A Word binary document's two streams from outside: the first four bytes
// give the WordDocument stream's length, the rest of that many bytes is it,
// and what follows is the table stream. Everything the table readers build
// (FIB, piece table, CHPX and PAPX pages with the run map, style sheet,
// font table) is read, walked and freed; nothing may stay allocated.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "FIBProp.h"
#include "vkkrn_io.h"
#include "vkkrn_memory.h"

namespace {

// A stream as a temporary file opened for redirected reading.
class Stream {
 public:
  Stream(const uint8_t* data, size_t size) {
    char name[] = "/tmp/vk-fuzz-doc-XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0) std::abort();
    path_ = name;
    if (size && write(fd, data, size) != static_cast<ssize_t>(size)) std::abort();
    close(fd);
    handle_ = V_RedirectedOpenA(path_.c_str(), 0, 0);
  }
  ~Stream() {
    V_RedirectedClose(handle_);
    std::remove(path_.c_str());
  }
  VKRHANDLE handle() const { return handle_; }

 private:
  std::string path_;
  VKRHANDLE handle_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  uint32_t wordSize = 0;
  std::memcpy(&wordSize, data, 4);
  data += 4;
  size -= 4;
  if (wordSize > size) wordSize = static_cast<uint32_t>(size);
  const int64_t blocks = V_GetMemoryBlockCount();
  {
    Stream word(data, wordSize), table(data + wordSize, size - wordSize);
    DocLayout layout;
    DocReader reader;
    reader.layout = &layout;
    reader.wordStream = word.handle();
    reader.tableStream = table.handle();
    if (FIBProp_ReadFib(&reader) == VK_SUCCESS) {
      FIBProp_ReadStyleSheet(&reader);
      FIBProp_ReadPieceTable(&reader);
      if (FIBProp_ReadChpxBinTable(&reader) == VK_SUCCESS)
        for (const DocRun* run = reader.runs; run; run = run->next) {
          DocChpxRecord chpx;
          FIBProp_ReadChpx(&reader, run, &chpx);
          if (chpx.length > kDocMaxGrpprl) std::abort();
          if (DocReader_FindRun(&reader, run->fcFirst) == nullptr && run->fcFirst < run->fcLim) std::abort();
        }
      if (FIBProp_ReadPapxBinTable(&reader) == VK_SUCCESS && reader.papx)
        for (int i = 0; i < 10000 && FIBProp_ReadNextPapx(&reader, &reader.papxTable, reader.papx) == VK_SUCCESS; ++i)
          if (reader.papx->length > kDocMaxGrpprl) std::abort();
      FIBProp_ReadFontTable(&reader);
      for (int32_t i = 0; i < reader.styleCount; ++i) {
        DocChp chp;
        PropPars_InitChp(&chp);
        FIBProp_ApplyCharStyle(&reader, static_cast<uint32_t>(i), &chp);
        PropPars_FreeChp(&chp);
      }
    }
    DocReader_FreeTables(&reader);
  }
  if (V_GetMemoryBlockCount() != blocks) std::abort();
  return 0;
}
