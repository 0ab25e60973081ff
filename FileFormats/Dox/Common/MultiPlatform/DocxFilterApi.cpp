// The exports of libvfdox that the file host calls.
#include "Docx.h"
#include "vkexport.h"
#include "vkstatus.h"

extern "C" {

VK_EXPORT int fltInfo(FilterInfoRecord* record) {
  if (!record) return VK_ERR_INVALID_PARAMETER;
  return Docx_GetInfo(record);
}

VK_EXPORT int fltLoad(FilterLoadRecord* record) {
  if (!record) return VK_ERR_INVALID_PARAMETER;
  return Docx_LoadPage(record);
}

VK_EXPORT int fltFreeData(void* data, int32_t flag) { return Docx_FreeData(data, flag); }

VK_EXPORT int fltReadFileMetaDataItems(MetaDataRequest* request) { return Docx_ReadFileMetaDataItems(request); }

}  // extern "C"
