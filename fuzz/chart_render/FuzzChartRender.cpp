// Chart parts from outside drawn whole through the chart entry into a
// 320 x 240 bitmap; a theme anywhere in the bytes serves the colours. The
// model must be released on every road: the kernel's tracked resources are
// back where they started after each input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <pugixml.hpp>

#include "../FontWarmUp.h"
#include "ChartDraw.h"
#include "vkbitmap.h"
#include "vkdrw.h"
#include "vkkrn_memory.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzWarmUpFonts();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pugi::xml_document doc;
  if (!doc.load_buffer(data, size)) return 0;
  pugi::xml_node space = doc.document_element();
  const pugi::xml_node theme = doc.select_node("//*[local-name()='themeElements']").node();
  BITMAPHANDLE bitmap;
  std::memset(&bitmap, 0, sizeof bitmap);
  if (V_InitBitmap(&bitmap, VK_BITMAPHANDLE_SIZE, 320, 240, 24) != 1) return 0;
  if (V_AllocateBitmap(&bitmap, VK_MEMORY_CONVENTIONAL) != 1) return 0;
  vkdrw::Engine* engine = nullptr;
  if (V_Drw_FromBitmap(1, &engine, &bitmap) == 1) {
    const int64_t before = V_ResourceCount(0);
    ChartDrawContext context;
    std::memset(&context, 0, sizeof context);
    context.dpi = 96;
    context.scale = 1;
    context.measureEngine = engine;
    context.theme = theme.internal_object();
    const ChartRect target{0, 0, 320, 240};
    Chart_RenderChartSpace(&context, engine, space, &target);
    if (V_ResourceCount(0) != before) std::abort();
    V_Drw_Destroy(engine);
  }
  V_FreeBitmap(&bitmap);
  return 0;
}
