// Exports of libvfrtf: fltInfo, fltLoad and fltFreeData (VORK_Load and
// RegisterCleanupFunction come with the common module glue).
#include "RtfFilter.h"
#include "vkexport.h"
#include "vkstatus.h"

extern "C" {

VK_EXPORT int fltInfo(FilterInfoRecord* record) {
  if (!record) return VK_ERR_INVALID_PARAMETER;
  try {
    return Rtf_GetInfo(record);
  } catch (...) {
    return VK_ERR_EXCEPTION;
  }
}

VK_EXPORT int fltLoad(FilterLoadRecord* record) {
  if (!record) return VK_ERR_INVALID_PARAMETER;
  try {
    return Rtf_LoadPage(record);
  } catch (...) {
    return VK_ERR_EXCEPTION;
  }
}

VK_EXPORT int fltFreeData(void* block, int32_t flag) {
  try {
    if (flag == 0) RtfmBlock_DestroyIfTagged(block);
  } catch (...) {
  }
  return VK_SUCCESS;
}

}  // extern "C"
