// The DIMSTYLE table: kept with the drawing's other tables.
#include "dxf.h"

namespace vfdxf {

int ReadDimstyleTable(DxfReader* reader) {
  static const int kNumbers[] = {-1};
  return ReadKeptTable(reader, reader->dimstyleTable, "DIMSTYLE", nullptr, kNumbers);
}

}  // namespace vfdxf
