// Exports of libvfpcl: fltInfo, fltLoad, fltSave and fltFreeData (VORK_Load
// and RegisterCleanupFunction come with the common module glue).
#include "PclFilter.h"
#include "vkexport.h"
#include "vkstatus.h"

extern "C" {

VK_EXPORT int fltInfo(FilterInfoRecord* record) {
  if (!record) return VK_ERR_INVALID_PARAMETER;
  try {
    return PclGetInfo(record);
  } catch (...) {
    return VK_ERR_EXCEPTION;
  }
}

VK_EXPORT int fltLoad(FilterLoadRecord* record) {
  if (!record) return VK_ERR_INVALID_PARAMETER;
  try {
    return PclLoadPage(record);
  } catch (...) {
    return VK_ERR_EXCEPTION;
  }
}

VK_EXPORT int fltSave(FilterSaveRecord* record) {
  if (!record) return VK_ERR_INVALID_PARAMETER;
  try {
    return PclSaveDrawing(record);
  } catch (...) {
    return VK_ERR_EXCEPTION;
  }
}

VK_EXPORT int fltFreeData(void* block, int32_t flag) {
  try {
    PclFreeData(block, flag);
  } catch (...) {
  }
  return VK_SUCCESS;
}

}  // extern "C"
