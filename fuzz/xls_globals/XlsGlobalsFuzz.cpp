// A globals substream (BOF first), record by record, to the readers.
#include <cstdint>

#include "../RedirectedInput.h"
#include "GlobalsWalk.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (4u << 20)) return 0;
  FuzzWithRedirectedFile(data, size, [data, size](const char* name) {
    // Both walks: record by record through the stream, and with the
    // headers read from memory as the bench and the loader read them.
    for (int inMemory = 0; inMemory < 2; ++inMemory) {
      const VKRHANDLE handle = V_RedirectedOpenA(name, 0, 0);
      if (handle == VK_INVALID_RHANDLE) return;
      XlsWorkbook workbook;
      workbook.stream = handle;
      if (inMemory)
        globals_walk::WalkGlobals(&workbook, data, static_cast<int64_t>(size));
      else
        globals_walk::WalkGlobals(&workbook);
      globals_walk::FreeGlobals(&workbook);
      V_RedirectedClose(handle);
    }
  });
  return 0;
}
