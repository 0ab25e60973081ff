// The central-directory walk over arbitrary bytes, for each package kind.
#include <cstddef>
#include <cstdint>

#include "OfficePackageProbe.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) size = 4096;  // the probe never reads more
  for (int32_t kind = 0; kind < 4; ++kind)
    Zip_ScanCentralDirectory(data, static_cast<int32_t>(size), kind);
  return 0;
}
