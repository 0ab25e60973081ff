// Tells word-processing, spreadsheet and presentation packages apart from the
// part names in the zip central directory at the end of the file.
#ifndef VK_OFFICE_PACKAGE_PROBE_H
#define VK_OFFICE_PACKAGE_PROBE_H

#include <cstdint>

#include "vkkrn_io.h"

enum OfficePackageKind : int32_t {
  OfficePackageWord = 0,          // parts under "word/"
  OfficePackageSpreadsheet = 1,   // "xl/"
  OfficePackagePresentation = 2,  // "ppt/"
};

// 1 when the package is of that kind; -9 when it is not a zip package, holds
// no part of that kind or the kind is unknown; -7 when the file's tail
// cannot be read in full. Only the last 4 KB are read.
int32_t Zip_IsOfficeKind(VKRHANDLE file, int32_t kind, int32_t ignored);
// The walk over central-directory bytes already read: 1 or -9.
int32_t Zip_ScanCentralDirectory(const uint8_t* bytes, int32_t count, int32_t kind);

#endif
