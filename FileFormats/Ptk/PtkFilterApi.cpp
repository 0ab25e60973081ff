// Exports of libvfptk: fltInfo and fltLoad (VORK_Load comes with the common
// module glue; the version script keeps everything else inside).
#include "PtkDocument.h"
#include "vkexport.h"
#include "vkstatus.h"

extern "C" {

VK_EXPORT int fltInfo(FilterInfoRecord* record) {
  if (!record) return VK_ERR_INVALID_PARAMETER;
  try {
    return Ptk_GetInfo(record);
  } catch (...) {
    return VK_ERR_EXCEPTION;
  }
}

VK_EXPORT int fltLoad(FilterLoadRecord* record) {
  if (!record) return VK_ERR_INVALID_PARAMETER;
  try {
    return Ptk_LoadPage(record);
  } catch (...) {
    return VK_ERR_EXCEPTION;
  }
}

}  // extern "C"
