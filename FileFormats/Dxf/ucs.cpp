// The UCS table: kept with the drawing's other tables.
#include "dxf.h"

namespace vfdxf {

int ReadUcsTable(DxfReader* reader) {
  static const int kNumbers[] = {10, 11, 12, -1};
  return ReadKeptTable(reader, reader->ucsTable, "UCS", nullptr, kNumbers);
}

}  // namespace vfdxf
