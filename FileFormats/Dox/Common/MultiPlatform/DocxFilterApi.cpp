// The exports of libvfdox that the file host calls.
#include "Docx.h"
#include "DrawBorderSide.h"
#include "vkexport.h"
#include "vkstatus.h"

namespace docx_filter_api_detail {
// Table cells of word-processing documents draw their styled border sides;
// the shared table code draws plain lines unless a plug-in asks otherwise.
struct BorderSideDrawerSetUp {
  BorderSideDrawerSetUp() { DrawObjs_UseBorderSideDrawer(); }
};
const BorderSideDrawerSetUp kBorderSideDrawerSetUp;
}  // namespace docx_filter_api_detail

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
