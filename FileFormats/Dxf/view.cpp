// The VIEW table: kept with the drawing's other tables.
#include "dxf.h"

namespace vfdxf {

int ReadViewTable(DxfReader* reader) {
  static const int kNumbers[] = {40, 10, 41, 11, 12, 42, 43, 44, 50, 71, -1};
  return ReadKeptTable(reader, reader->viewTable, "VIEW", nullptr, kNumbers);
}

}  // namespace vfdxf
