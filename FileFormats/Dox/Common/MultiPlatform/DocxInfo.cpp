// The load and render entries of the layout, in the form they take until the
// body layout is built: one page per package, sized from the body's section
// properties, rendered blank. Builder output is not available yet.
#include <pugixml.hpp>

#include <cstring>

#include "DocxLayout.h"
#include "DocxUnZip.h"
#include "DocxXml.h"
#include "vkbitmap.h"
#include "vkkrn.h"
#include "vkstatus.h"

namespace docx_info_detail {

constexpr int32_t kDefaultWidthTwips = 12240;   // 8.5 in
constexpr int32_t kDefaultHeightTwips = 15840;  // 11 in
constexpr int32_t kLargestTwips = 31680;        // 22 in, the largest page Word accepts

int32_t TwipsOr(const pugi::xml_attribute& value, int32_t fallback) {
  const int32_t twips = value.as_int(0);
  return twips > 0 && twips <= kLargestTwips ? twips : fallback;
}

int32_t TwipsToLayoutPixels(int32_t twips) { return static_cast<int32_t>(twips * kDocxLayoutDpi / 1440.0); }

}  // namespace docx_info_detail

int DocxDocument_Load(VKRHANDLE file, DocxLoadContext* context, const RenderSettings* settings,
                      UnitConvertFunction unitConvert, StatusCallbackRecord* status, FilterInfoRecord* info) {
  using namespace docx_info_detail;
  if (!context) return VK_ERR_INVALID_PARAMETER;
  if (info && info->DocCore) return VK_ERR_NOT_AVAILABLE;
  const int read = DocxUnZip_ReadDirectory(file, &context->package, nullptr, nullptr);
  if (read != VK_SUCCESS) return read;
  auto* document = static_cast<DocxDocument*>(V_LocalAllocInit(1, sizeof(DocxDocument), VK_SRC));
  if (!document) return VK_ERR_NO_MEMORY;
  document->hostFile = file;
  document->package = &context->package;
  document->sharedPartCache = &context->partCache;
  document->resolution = kDocxLayoutDpi;
  document->renderSettings = settings;
  document->unitConvert = unitConvert;
  document->status = status;
  int result = VK_SUCCESS;
  if (!Docx_OpenPart(document, &context->mainPart, "word/document.xml"))
    result = VK_ERR_NO_MEMORY;
  else if (context->mainPart.xmlPart->loadStatus != kDocxPartLoaded)
    result = VK_ERR_FILE_READ;
  V_LocalFree(document, VK_SRC);
  if (result != VK_SUCCESS) return result;
  const pugi::xml_node root = context->mainPart.xmlPart->xml->child("w:document");
  if (!root) return VK_ERR_FORMAT;
  context->mainPart.root = root.internal_object();
  const pugi::xml_node size = root.child("w:body").child("w:sectPr").child("w:pgSz");
  context->pages = static_cast<DocxPageState*>(V_LocalAllocInit(1, sizeof(DocxPageState), VK_SRC));
  if (!context->pages) return VK_ERR_NO_MEMORY;
  context->pageCount = 1;
  context->pages[0].pageWidth = TwipsToLayoutPixels(TwipsOr(size.attribute("w:w"), kDefaultWidthTwips));
  context->pages[0].pageHeight = TwipsToLayoutPixels(TwipsOr(size.attribute("w:h"), kDefaultHeightTwips));
  context->pages[0].displayPageNumber = 1;
  return DocxCallStatusCallback(status);
}

int DocxRenderPage(VKRHANDLE, FilterLoadRecord* load, BITMAPHANDLE* bitmap, int32_t page, DocxLoadContext* context,
                   const RenderSettings* settings) {
  if (!context || !context->pages) return VK_ERR_FORMAT;
  if (!bitmap || page < 1 || page > context->pageCount) return VK_ERR_INVALID_PARAMETER;
  if (load && load->Engine) return DocxCallStatusCallback(load->Status);
  const int32_t dpi = settings && settings->XResolution > 0 ? settings->XResolution : 150;
  const DocxPageState& state = context->pages[page - 1];
  const int32_t width = static_cast<int32_t>(state.pageWidth * (dpi / kDocxLayoutDpi));
  const int32_t height = static_cast<int32_t>(state.pageHeight * (dpi / kDocxLayoutDpi));
  if (width < 1 || height < 1) return VK_ERR_INVALID_PARAMETER;
  std::memset(bitmap, 0, sizeof *bitmap);
  bitmap->XResolution = bitmap->YResolution = dpi;
  int status = V_CreateBitmap(bitmap, sizeof *bitmap, VK_MEMORY_CONVENTIONAL, width, height, 24, VK_ORDER_BGR,
                              nullptr, 1, nullptr, 0);
  if (status != VK_SUCCESS) return status;
  status = V_FillBitmap(bitmap, 0xFFFFFF);
  if (status != VK_SUCCESS) {
    V_FreeBitmap(bitmap);
    return status;
  }
  return load ? DocxCallStatusCallback(load->Status) : VK_SUCCESS;
}

uint32_t DocxColorFromName(const char* name) {
  struct Named {
    const char* name;
    uint32_t colour;
  };
  static const Named kNames[] = {{"black", 0xFF000000u},  {"white", 0xFFFFFFFFu}, {"red", 0xFF0000FFu},
                                 {"green", 0xFF008000u},  {"blue", 0xFFFF0000u},  {"yellow", 0xFF00FFFFu},
                                 {"gray", 0xFF808080u},   {"silver", 0xFFC0C0C0u}};
  if (name)
    for (const Named& entry : kNames)
      if (std::strcmp(entry.name, name) == 0) return entry.colour;
  return 0xFF000000u;
}
