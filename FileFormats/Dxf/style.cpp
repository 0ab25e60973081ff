// The STYLE table: text styles, looked up by the text entities.
#include "table.h"

namespace vfdxf {

// Supplies ReadTable with the fields of a style; no work is needed once an entry is complete, so
// the last callback just returns kOk.
int ReadStyleTable(DxfReader* reader) {
  auto* table = reader->styleTable;
  DxfLineReader* lr = &reader->lineReader;
  return ReadTable(
      reader, table, "STYLE",
      [&](DxfTextStyle& e, int32_t code) -> int {
        switch (code) {
          case 2: return ReadTextValue(lr, code, &table->texts, &e.name);
          case 3: return ReadTextValue(lr, code, &table->texts, &e.fontFile);
          case 4: return ReadTextValue(lr, code, &table->texts, &e.bigFontFile);
          case 70: return ReadValue(lr, code, &e.flags, sizeof(e.flags));
          case 71: return ReadValue(lr, code, &e.generation, sizeof(e.generation));
          case 40: return ReadValue(lr, code, &e.fixedHeight, sizeof(double));
          case 41: return ReadValue(lr, code, &e.widthFactor, sizeof(double));
          case 50: return ReadValue(lr, code, &e.oblique, sizeof(double));
          case 42: return ReadValue(lr, code, &e.lastHeight, sizeof(double));
          // Groups of no interest still have their value read, so that the next read starts at a
          // group code.
          default: return ReadValue(lr, code, nullptr, 0);
        }
      },
      [](DxfTextStyle&) { return kOk; });
}

// An unknown name is no error: it yields the first style of the table. Only a missing or empty
// table fails, and *entry is then null.
int FindTextStyle(DxfReader* reader, const char* name, DxfTextStyle** entry) {
  auto* table = reader->styleTable;
  *entry = nullptr;
  if (!table || table->entries.empty()) return VK_ERR_VEC_BAD_FONT;
  // ReadTable stores its keys through LowerName, so the lookup must fold the name the same way.
  const auto it = table->byName.find(LowerName(name));
  *entry = &table->entries[it == table->byName.end() ? 0 : it->second];
  return kOk;
}

}  // namespace vfdxf
