// Exports of libvfafp: fltInfo, fltLoad, fltFreeData and fltSave (VORK_Load
// comes with the common module glue).
#include "AfpDocument.h"
#include "vkexport.h"
#include "vkkrn.h"
#include "vkstatus.h"

extern "C" {

VK_EXPORT int fltInfo(FilterInfoRecord* record) {
  if (!record) return VK_ERR_INVALID_PARAMETER;
  try {
    return Afp_GetInfo(record);
  } catch (...) {
    return VK_ERR_EXCEPTION;
  }
}

VK_EXPORT int fltLoad(FilterLoadRecord* record) {
  if (!record) return VK_ERR_INVALID_PARAMETER;
  try {
    return Afp_LoadPage(record);
  } catch (...) {
    return VK_ERR_EXCEPTION;
  }
}

// The only data the plug-in leaves is its cache block: no tag test.
VK_EXPORT int fltFreeData(void* block, int32_t /*flag*/) {
  if (block) V_LocalFree(block, VK_SRC);
  return VK_SUCCESS;
}

VK_EXPORT int fltSave(...) { return kAfpNotSupported; }

}  // extern "C"
