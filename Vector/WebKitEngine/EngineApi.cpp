// Exports of libvkwebkitengine.
#include "Front.h"
#include "vkexport.h"
#include "vkstatus.h"

// Exceptions are turned into a status here, because none may cross the C interface into the host.
extern "C" VK_EXPORT int fltInfo(FilterInfoRecord* record) {
  try {
    return record ? Engine_GetInfo(record) : VK_ERR_INVALID_PARAMETER;
  } catch (...) {
    return VK_ERR_EXCEPTION;
  }
}

extern "C" VK_EXPORT int fltLoad(FilterLoadRecord* record) {
  try {
    return record ? Engine_LoadPage(record) : VK_ERR_INVALID_PARAMETER;
  } catch (...) {
    return VK_ERR_EXCEPTION;
  }
}

// The null test has to come before the tag is read from the block's first four bytes. Only a block
// with the right tag is freed.
extern "C" VK_EXPORT int fltFreeData(void* block, int32_t flag) {
  if (flag) return VK_ERR_INVALID_PARAMETER;
  if (!block) return VK_ERR_NULL_POINTER;
  if (*static_cast<const uint32_t*>(block) != VK_TAG_VWKT) return VK_ERR_INVALID_PARAMETER;
  VwktBlock_Free(static_cast<VwktBlock*>(block));
  return 1;
}
