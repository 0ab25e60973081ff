// The LTYPE table: dash patterns, looked up by the entities' line types.
#include "table.h"

namespace vfdxf {

int ReadLtypeTable(DxfReader* reader) {
  auto* table = reader->ltypeTable;
  DxfLineReader* lr = &reader->lineReader;
  return ReadTable(
      reader, table, "LTYPE",
      [&](DxfLineType& e, int32_t code) -> int {
        switch (code) {
          case 2: return ReadTextValue(lr, code, &table->texts, &e.name);
          case 3: return ReadTextValue(lr, code, &table->texts, &e.description);
          case 70: return ReadValue(lr, code, &e.flags, sizeof(e.flags));
          case 72: return ReadValue(lr, code, &e.alignment, sizeof(e.alignment));
          case 40: return ReadValue(lr, code, &e.patternLength, sizeof(e.patternLength));
          case 73: {
            int16_t n = 0;
            const int st = ReadValue(lr, code, &n, sizeof(n));
            if (st != kOk) return st;
            // One dash array per record, for a count the format allows.
            if (e.elementCount == 0 && n >= 1 && n <= kMaxDashElements) {
              try {
                // Filled with zeros, so a record with fewer 49 groups than its count still has all
                // its dashes: a count of 4 with three lengths leaves a last dash of 0.
                e.dashes.assign((size_t)n, 0.0);
              } catch (...) {
                return VK_ERR_NO_MEMORY;
              }
              // Set after the allocation, so that elementCount never exceeds the array the 49
              // groups write into.
              e.elementCount = n;
            }
            return kOk;
          }
          case 49: {
            double d = 0;
            const int st = ReadValue(lr, code, &d, sizeof(d));
            // Lengths past the count are read and dropped: with a count of 2, a third 49 changes
            // nothing.
            if (st == kOk && e.filled < e.elementCount) e.dashes[(size_t)e.filled++] = d;
            return st;
          }
          default: return ReadValue(lr, code, nullptr, 0);
        }
      },
      [](DxfLineType&) { return kOk; });
}

// The result is kOk in every case and entry is never null: a missing table, an empty one or an
// unknown name gives the shared default entry. A found entry points into the table and must not
// outlive it.
int FindLineType(DxfReader* reader, const char* name, const DxfLineType** entry) {
  static const DxfLineType continuous = [] {
    DxfLineType t;
    return t;
  }();
  auto* table = reader->ltypeTable;
  *entry = &continuous;
  if (!table || table->entries.empty()) return kOk;
  const auto it = table->byName.find(LowerName(name));
  if (it != table->byName.end()) *entry = &table->entries[it->second];
  return kOk;
}

}  // namespace vfdxf
