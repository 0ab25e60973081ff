// The APPID table: kept with the drawing's other tables.
#include "dxf.h"

namespace vfdxf {

int ReadAppidTable(DxfReader* reader) {
  static const int kNumbers[] = {-1};
  return ReadKeptTable(reader, reader->appidTable, "APPID", nullptr, kNumbers);
}

}  // namespace vfdxf
