// The VPORT table: kept with the drawing's other tables.
#include "dxf.h"

namespace vfdxf {

int ReadVportTable(DxfReader* reader) {
  static const int kNumbers[] = {10, 11, 12, 13, 14, 15, 16, 17, 23, 24, 25, 26, 27, 36, 37, 40, 41, 42, 43, 44, 50, 51, 68, 69, 71, 72, 73, 74, 75, 76, 77, 78, -1};
  return ReadKeptTable(reader, reader->vportTable, "VPORT", nullptr, kNumbers);
}

}  // namespace vfdxf
