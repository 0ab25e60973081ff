// One differential-format block: a 2-byte length the reader is given, then
// the bytes of the stream (which may hold fewer or more than that).
#include <cstdint>

#include "../RedirectedInput.h"
#include "Common/CellFrmt.h"
#include "Workbook.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > (1u << 16)) return 0;
  const int32_t length = int32_t(data[0] | data[1] << 8);
  FuzzWithRedirectedFile(data + 2, size - 2, [length, size](const char* name) {
    VKRHANDLE handle = V_RedirectedOpenA(name, 0, 0);
    if (handle == VK_INVALID_RHANDLE) return;
    XlsGlobals globals;
    globals.Init(0);
    XlsWorkbook workbook;
    workbook.globals = &globals;
    XlsDxf dxf{};
    const int status = XlsReadDxf(&workbook, &handle, length, &dxf);
    const int64_t end = V_RedirectedSeek(handle, 0, VK_SEEK_CUR);
    // Never past the block; on success exactly at its end.
    if (end > length || (status == 1 && end != length)) __builtin_trap();
    (void)size;
    XlsFreeDxf(&dxf);
    workbook.globals = nullptr;
    V_RedirectedClose(handle);
  });
  return 0;
}
