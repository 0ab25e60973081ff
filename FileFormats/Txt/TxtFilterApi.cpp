// Exports of libvftxt: fltInfo, fltLoad, fltFreeData, fltFreeData2 and
// V_GetEmfHandleFromTxt (VORK_Load and RegisterCleanupFunction come with
// the common module glue).
#include "TxtFilter.h"
#include "vkexport.h"
#include "vkstatus.h"

extern "C" {

VK_EXPORT int fltInfo(FilterInfoRecord* record) {
  if (!record) return VK_ERR_INVALID_PARAMETER;
  try {
    return TxtFilter_Info(record);
  } catch (...) {
    return VK_ERR_EXCEPTION;
  }
}

VK_EXPORT int fltLoad(FilterLoadRecord* record) {
  if (!record) return VK_ERR_INVALID_PARAMETER;
  try {
    return TxtFilter_Load(record);
  } catch (...) {
    return VK_ERR_EXCEPTION;
  }
}

VK_EXPORT int fltFreeData(void* block, int32_t keep, void*) {
  if (block && keep == 0) TxtFilter_FreeBlock(block);
  return VK_SUCCESS;
}

VK_EXPORT int fltFreeData2(void* block, void*, int32_t keep) {
  if (block && keep == 0) TxtFilter_FreeBlock(block);
  return VK_SUCCESS;
}

VK_EXPORT int V_GetEmfHandleFromTxt(void) { return VK_ERR_NOT_AVAILABLE; }

}  // extern "C"
