// Tables that are kept but read by nothing else: their listed groups are
// stored as values, every other group is passed over.
#include <cstring>

#include "table.h"

namespace vfdxf {

// A list of codes ends at its first negative number, and a null list matches nothing: with {40,
// 70, -1} code 70 is found and 41 is not.
static bool Listed(const int* codes, int32_t code) {
  for (; codes && *codes >= 0; codes++)
    if (*codes == code) return true;
  return false;
}

// Codes 2 and 70 are taken first, so listing them in either array has no effect. A code that
// stands in both arrays is kept as text.
int ReadKeptTable(DxfReader* reader, DxfTable<DxfKeptEntry>* table, const char* entryName, const int* textCodes,
                  const int* numberCodes) {
  DxfLineReader* lr = &reader->lineReader;
  return ReadTable(
      reader, table, entryName,
      [&](DxfKeptEntry& e, int32_t code) -> int {
        if (code == 2) return ReadTextValue(lr, code, &table->texts, &e.name);
        if (code == 70) return ReadValue(lr, code, &e.flags, sizeof(e.flags));
        DxfKeptValue v = {code, 0, 0, 0, 0};
        int st;
        if (Listed(textCodes, code)) {
          st = ReadTextValue(lr, code, &table->texts, &v.text);
        } else if (Listed(numberCodes, code)) {
          VecPoint p = {};
          int16_t i16 = 0;
          // Codes 60 to 79 are read as 16-bit integers, not straight into the point: a 71 holding
          // 3 is kept as x 3, y 0, z 0.
          if (code >= 60 && code <= 79) {
            st = ReadValue(lr, code, &i16, sizeof(i16));
            p.x = i16;
          } else {
            st = ReadValue(lr, code, &p, sizeof(p));
          }
          v.x = p.x, v.y = p.y, v.z = p.z;
        } else {
          return ReadValue(lr, code, nullptr, 0);
        }
        if (st != kOk) return st;
        try {
          e.values.push_back(v);
        } catch (...) {
          return VK_ERR_NO_MEMORY;
        }
        return kOk;
      },
      [](DxfKeptEntry&) { return kOk; });
}

}  // namespace vfdxf
