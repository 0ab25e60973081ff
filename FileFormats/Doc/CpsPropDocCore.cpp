// Document-core output of a DOC document (placeholder replaced below).
#include "DocLoad.h"
#include "vkstatus.h"

int32_t CpsProp_OutputDocument(DocReader* reader) {
  if (!reader || !reader->docCore) return VK_ERR_NULL_POINTER;
  return VK_ERR_NOT_AVAILABLE;
}
