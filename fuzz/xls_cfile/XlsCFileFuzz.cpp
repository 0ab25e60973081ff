// The XLS compound-file reader over whole hostile files: whatever the
// result, the temporary copy is gone after the close.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

#include "../RedirectedInput.h"
#include "MultiRedirectIO.h"
#include "Workbook.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (8u << 20)) return 0;
  FuzzWithRedirectedFile(data, size, [](const char* name) {
    const VKRHANDLE handle = V_RedirectedOpenA(name, 0, 0);
    if (handle == VK_INVALID_RHANDLE) return;
    {
      MultiRedirectIO io;
      io.Start();
      XlsWorkbook workbook;
      workbook.input = handle;
      workbook.redirect = &io;
      XlsCFile_Open(&workbook);
      char temp[264];
      for (size_t i = 0; i < sizeof(temp); ++i) temp[i] = workbook.cfile.tempPath[i];
      XlsCFile_Close(&workbook);
      if (temp[0] && access(temp, F_OK) == 0) std::abort();
    }
    V_RedirectedClose(handle);
  });
  return 0;
}
