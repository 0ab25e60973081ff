// Exports of libvfpst: fltInfo, fltLoad, fltFreeData, fltExtractAttachment
// and fltGetAttachmentInfo (VORK_Load comes with
// the common module glue). Nothing throws across the boundary.
#include "ModuleGlue.h"
#include "PstAttachments.h"
#include "PstFilter.h"
#include "vkstatus.h"

extern "C" {

VK_EXPORT int fltInfo(FilterInfoRecord* record) {
  if (!record) return VK_ERR_INVALID_PARAMETER;
  try {
    return Pst_GetInfo(record);
  } catch (...) {
    return VK_ERR_NO_MEMORY;
  }
}

VK_EXPORT int fltLoad(FilterLoadRecord* record) {
  if (!record) return VK_ERR_INVALID_PARAMETER;
  try {
    return Pst_LoadPage(record);
  } catch (...) {
    return VK_ERR_NO_MEMORY;
  }
}

VK_EXPORT int fltFreeData(void* block, int32_t flag) {
  if (!block) return VK_ERR_INVALID_PARAMETER;
  return Pst_FreeData(block, flag);
}

VK_EXPORT int fltExtractAttachment(AttachmentExtractRecord* record) {
  if (!record) return VK_ERR_NULL_POINTER;
  try {
    return Pst_ExtractAttachment(record);
  } catch (...) {
    return VK_ERR_NO_MEMORY;
  }
}

VK_EXPORT int fltGetAttachmentInfo(AttachmentInfoRequest* request) {
  if (!request) return VK_ERR_NULL_POINTER;
  try {
    return Pst_GetAttachmentInfo(request);
  } catch (...) {
    return VK_ERR_NO_MEMORY;
  }
}

}  // extern "C"
