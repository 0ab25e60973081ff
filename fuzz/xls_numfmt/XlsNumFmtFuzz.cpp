// One numeric cell through the XLS display-text formatter. Input: the value
// (8 bytes), the cell width in digit widths, the font height, a date-system
// byte, then the format code (one byte a character). Formatted alone and
// through a pass's memo: the same text.
#include <cstdint>
#include <cstring>
#include <vector>

#include "Common/CellFrmt.h"
#include "Workbook.h"
#include "vkkrn_memory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 11 || size > 4096) return 0;
  double value;
  std::memcpy(&value, data, 8);
  std::vector<int32_t> code(data + 11, data + size);
  code.push_back(0);
  XlsFont font;
  font.height = data[9];
  XlsXf xf;
  xf.format = 300;
  XlsGlobals globals;
  globals.fonts = &font;
  globals.fontCount = 1;
  globals.xfs = &xf;
  globals.xfCount = 1;
  globals.date1904 = data[10] & 1;
  globals.formats[300] = code.data();
  XlsWorkbook workbook;
  workbook.globals = &globals;
  XlsCell cell;
  cell.value = value;
  const double width = data[8] * font.height * 0.67;
  XlsTextArena texts;
  XlsFormatCellValue(&workbook, &cell, width, nullptr, &texts);
  // A pass's memo (filled by the first call, used by the second) changes
  // no text.
  XlsFormatMemo memo;
  for (int pass = 0; pass < 2; ++pass) {
    XlsCell again;
    again.value = cell.value;
    XlsFormatCellValue(&workbook, &again, width, &memo, &texts);
    const char* first = XlsCellText(&texts, cell);
    const char* second = XlsCellText(&texts, again);
    const bool same = (!first && !second) || (first && second && !std::strcmp(first, second));
    if (!same) __builtin_trap();
  }
  if (const char* text = XlsCellText(&texts, cell)) {
    if (std::strlen(text) > 255 * 4) __builtin_trap();
  }
  texts.Free();
  globals.formats.clear();
  globals.fonts = nullptr;
  globals.xfs = nullptr;
  workbook.globals = nullptr;
  return 0;
}
