// The MOBI plug-in's parsers from a memory file: headers, record kinds, the
// three text decompressions, picture loading and their embedding.
#include <cstddef>
#include <cstdint>

#include "MobiBook.h"
#include "RedirectedInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzWithRedirectedFile(data, size, [](const char* name) {
    const VKRHANDLE file = V_RedirectedOpenA(name, 0, 256);
    if (file == VK_INVALID_RHANDLE) return;
    MobiBlock* block = Mobi_NewBlock();
    if (block) {
      if (Mobi_BuildBook(file, block, true) == 1)
        Mobi_EmbedImages(&block->reader.text, block->images, block->reader.firstImageIndex);
      Mobi_FreeBlock(block);
    }
    V_RedirectedClose(file);
  });
  return 0;
}
