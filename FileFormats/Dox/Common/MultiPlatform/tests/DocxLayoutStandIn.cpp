/*
 * Answers the layout's load and render calls for the reader tests without laying anything out. A
 * load reads the package directory, opens word/document.xml and then builds a page table from one
 * global configuration, which it reads at load time, so Configure must run before the load it
 * should shape. A render takes its page size from that table and fills a 24-bit bitmap with bytes
 * a test can recompute through the pattern function. The load counter is atomic but the
 * configuration is a plain struct, so it must not change while another thread loads.
 */
#include "DocxLayoutStandIn.h"

#include <pugixml.hpp>

#include <atomic>
#include <cstring>
#include <vector>

#include "DocxLayout.h"
#include "DocxUnZip.h"
#include "DocxXml.h"
#include "vkbitmap.h"
#include "vkkrn.h"
#include "vkstatus.h"

namespace docx_stand_in_detail {
DocxStandInConfig g_config;
std::atomic<int> g_loads{0};
}  // namespace docx_stand_in_detail

void DocxStandIn_Configure(const DocxStandInConfig& config) {
  docx_stand_in_detail::g_config = config;
  docx_stand_in_detail::g_loads = 0;
}

int DocxStandIn_LoadCount() { return docx_stand_in_detail::g_loads.load(); }

uint8_t DocxStandIn_Pattern(int32_t page, int32_t row, int32_t byte) {
  // The sum wraps modulo 256: page 3, row 20, byte 100 gives 159 + 140 + 100 = 399, stored as 143.
  return static_cast<uint8_t>(page * 53 + row * 7 + byte);
}

int DocxDocument_Load(VKRHANDLE file, DocxLoadContext* context, const RenderSettings* settings,
                      UnitConvertFunction unitConvert, StatusCallbackRecord* status, FilterInfoRecord* info) {
  const DocxStandInConfig& config = docx_stand_in_detail::g_config;
  const int read = DocxUnZip_ReadDirectory(file, &context->package, nullptr, nullptr);
  if (read != VK_SUCCESS) return read;
  DocxDocument document;
  std::memset(&document, 0, sizeof document);
  document.hostFile = file;
  document.package = &context->package;
  document.sharedPartCache = &context->partCache;
  const bool opened = Docx_OpenPart(&document, &context->mainPart, "word/document.xml");
  DocxUnZip_CloseKept(&document.openPackage);  // the stand-in's document is not deleted
  if (!opened) return VK_ERR_NO_MEMORY;
  if (context->mainPart.xmlPart->loadStatus != kDocxPartLoaded) return VK_ERR_FILE_READ;
  if (!context->mainPart.xmlPart->xml->child("w:document")) return VK_ERR_FORMAT;
  // Checked after the package itself, so a package that cannot be read reports its own error even
  // when a failure is configured; no page table is made and the load is not counted.
  if (config.loadStatus != VK_SUCCESS) return config.loadStatus;
  // An info-only request gets a single page record whatever page count is configured.
  const int32_t count = info && info->Options && info->Options->PageNumber == VK_PAGE_INFO_ONLY ? 1 : config.pages;
  context->pages = static_cast<DocxPageState*>(V_LocalAllocInit(count, sizeof(DocxPageState), VK_SRC));
  if (!context->pages) return VK_ERR_NO_MEMORY;
  for (int32_t i = 0; i < count; ++i) {
    context->pages[i].pageWidth = config.width;
    context->pages[i].pageHeight = config.height;
  }
  context->pageCount = count;
  // Counted before the callback runs, so a load that the callback's status ends still counts.
  ++docx_stand_in_detail::g_loads;
  return DocxCallStatusCallback(status);
}

int DocxRenderPage(VKRHANDLE, FilterLoadRecord* load, BITMAPHANDLE* bitmap, int32_t page, DocxLoadContext* context,
                   const RenderSettings* settings) {
  if (!context || !context->pages || page < 1 || page > context->pageCount) return VK_ERR_FORMAT;
  const int32_t dpi = settings && settings->XResolution > 0 ? settings->XResolution : 150;
  // Table sizes are pixels at 150 dpi: 1240 becomes 2480 at 300 dpi, and a fraction is cut off.
  const int32_t width = static_cast<int32_t>(context->pages[page - 1].pageWidth * (dpi / 150.0));
  const int32_t height = static_cast<int32_t>(context->pages[page - 1].pageHeight * (dpi / 150.0));
  // Rows are padded to a multiple of 4 bytes: 1241 pixels need 3723 bytes and take 3724. The
  // pattern covers the padding too.
  const int32_t stride = (width * 24 + 31) / 32 * 4;
  std::vector<uint8_t> pixels(static_cast<size_t>(stride) * height);
  for (int32_t row = 0; row < height; ++row)
    for (int32_t byte = 0; byte < stride; ++byte)
      pixels[static_cast<size_t>(row) * stride + byte] = DocxStandIn_Pattern(page, row, byte);
  std::memset(bitmap, 0, sizeof *bitmap);
  const int status = V_CreateBitmap(bitmap, sizeof *bitmap, VK_MEMORY_CONVENTIONAL, width, height, 24,
                                    VK_ORDER_BGR, nullptr, 1, pixels.data(), static_cast<int64_t>(pixels.size()));
  if (status != VK_SUCCESS) return status;
  return DocxCallStatusCallback(load ? load->Status : nullptr);
}

// A small table of colour names for the colour-text tests.
uint32_t DocxColorFromName(const char* name) {
  // Colours are laid out as 0xAABBGGRR, so red is 0xFF0000FF. Null gives 0, without alpha, while
  // an unknown name gives opaque black; the match is case-sensitive.
  if (!name) return 0;
  if (std::strcmp(name, "red") == 0) return 0xFF0000FFu;
  if (std::strcmp(name, "lightgray") == 0) return 0xFFD3D3D3u;
  if (std::strcmp(name, "navy") == 0) return 0xFF800000u;
  return 0xFF000000u;
}
