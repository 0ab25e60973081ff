// The BLOCK_RECORD table: block names by handle, for the layout choice.
#include "table.h"

namespace vfdxf {

int ReadBlockRecordTable(DxfReader* reader) {
  auto* table = reader->blockRecordTable;
  DxfLineReader* lr = &reader->lineReader;
  return ReadTable(
      reader, table, "BLOCK_RECORD",
      [&](DxfBlockRecord& e, int32_t code) -> int {
        if (code == 2) return ReadTextValue(lr, code, &table->texts, &e.name);
        return ReadValue(lr, code, nullptr, 0);
      },
      [](DxfBlockRecord&) { return kOk; });
}

}  // namespace vfdxf
