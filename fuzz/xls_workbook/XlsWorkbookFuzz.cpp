// A whole XLS file through the workbook load: compound file, FILEPASS with a
// fixed password in the password source, globals, sheets, geometry, pages.
#include <cstdint>

#include "../RedirectedInput.h"
#include "MultiRedirectIO.h"
#include "Workbook.h"
#include "vkfil.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (4u << 20)) return 0;
  FuzzWithRedirectedFile(data, size, [](const char* name) {
    for (int32_t layoutMode : {0, 2}) {
      MultiRedirectIO io;
      io.Start();
      PasswordSource source{};
      source.Password = "Secret-42";
      XlsWorkbook workbook;
      workbook.redirect = &io;
      workbook.passwords = &source;
      workbook.layoutMode = layoutMode;
      for (size_t i = 0; name[i] && i + 1 < sizeof workbook.fileName; ++i) workbook.fileName[i] = name[i];
      workbook.Load();
      workbook.FreeModel();
    }
  });
  return 0;
}
