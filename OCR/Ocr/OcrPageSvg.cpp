// A page as SVG: the document writer's SVG page, written to a file or
// captured in memory.
#include <cstdint>

#include "OcrApiGuard.h"
#include "OcrDocWriterBridge.h"
#include "OcrPage.h"
#include "OcrPageExport.h"
#include "vkkrn_io.h"
#include "vkkrn_memory.h"
#include "vkocr.h"
#include "vkstatus.h"

using namespace vkocr;

namespace {

constexpr int32_t kSvgFormat = 12;

int32_t WriteSvg(OcrPage* page, const char* fileName) {
  DocPageExportData data;
  int32_t status = OcrPage_ExportForDocument(page, &data, true);
  if (status != 1) return status;
  return DocWriterBridge_WriteSinglePage(data.page, fileName, kSvgFormat, nullptr);
}

}  // namespace

VK_API(int32_t) V_OcrPage_SaveSvgA(VKOCRPAGE page, const char* fileName) {
  if (!page || !fileName || !*fileName) return VK_ERR_INVALID_PARAMETER;
  int32_t status = page->CheckEngine();
  if (status != 1) return status;
  OCR_API_GUARD(return WriteSvg(page, fileName);)
}

VK_API(int32_t) V_OcrPage_SaveSvgMemory(VKOCRPAGE page, void** memory, int64_t* size) {
  if (!page || !memory || !size) return VK_ERR_INVALID_PARAMETER;
  int32_t status = page->CheckEngine();
  if (status != 1) return status;
  OCR_API_GUARD({
    // A name of our own, so pages saved on several threads do not share
    // one redirected stream.
    char name[64] = {};
    if (V_GetUniqueRedirectFileNameA(name) != 1) return VK_ERR_NO_MEMORY;
    if (V_StartSaveRedirectMemory(name) != 1) return VK_ERR_NO_MEMORY;
    status = WriteSvg(page, name);
    VKHANDLE captured = nullptr;
    int64_t bytes = 0;
    V_StopRedirectMemory(name, &captured, &bytes);
    if (status == 1 && !captured) status = VK_ERR_NO_MEMORY;
    if (status != 1) {
      if (captured) V_GlobalFree(captured);
      return status;
    }
    *memory = captured;
    *size = bytes;
    return 1;
  })
}
