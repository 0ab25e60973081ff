// A globals substream (BOF first), record by record, to the readers.
#include <cstdint>

#include "../RedirectedInput.h"
#include "GlobalsWalk.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (4u << 20)) return 0;
  FuzzWithRedirectedFile(data, size, [](const char* name) {
    const VKRHANDLE handle = V_RedirectedOpenA(name, 0, 0);
    if (handle == VK_INVALID_RHANDLE) return;
    XlsWorkbook workbook;
    workbook.stream = handle;
    globals_walk::WalkGlobals(&workbook);
    globals_walk::FreeGlobals(&workbook);
    V_RedirectedClose(handle);
  });
  return 0;
}
