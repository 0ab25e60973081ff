// CSV bytes of any kind: read from a memory redirection, converted into a
// workbook and written as an XLSX package; every step answers a status.
#include <cstddef>
#include <cstdint>
#include <string>

#include "CsvFilter.h"
#include "RedirectedInput.h"
#include "vkkrn_io.h"
#include "vkkrn_memory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (4 << 20)) return 0;
  // The first byte picks the style mode, fills and widths.
  const uint8_t choice = data[0];
  CsvStyleOptions o = {};
  o.StyleMode = choice & 3;
  o.Fill1 = (choice & 4) ? 0x00FF00 : 0xFFFFFF;
  o.Fill2 = (choice & 8) ? 0x0000FF : 0xFFFFFF;
  o.ColumnWidth = (choice & 16) ? 12 : 0;
  o.Border = (choice & 32) ? 1 : 0;
  CsvOptions options;
  static_assert(sizeof options == sizeof o, "same record");
  __builtin_memcpy(&options, &o, sizeof o);
  FuzzWithRedirectedFile(data + 1, size - 1, [&](const char* name) {
    VKRHANDLE h = V_RedirectedOpenA(name, 0, 256);
    if (h == VK_INVALID_RHANDLE || h == 0) return;
    std::string text;
    int32_t mark = 0;
    const int st = CsvFilter_ReadFile(&text, h, choice >> 6, &mark);
    V_RedirectedClose(h);
    if (st != 1) return;
    uint8_t* package = nullptr;
    uint64_t bytes = 0;
    if (CsvFilter_ConvertToXlsx(text, &package, &bytes, &options) == 1) V_LocalFree(package, VK_SRC);
  });
  return 0;
}
