// OMML through the reader's math parser into the math layout: each m:oMath
// parsed into a zone, measured, drawn on a scratch page and through the
// off-screen path, then freed. Every input ends with a status and leaves the
// kernel's memory and resource tracker as it found them.
#include <pugixml.hpp>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "../FontWarmUp.h"
#include "DocxMath.h"
#include "OMML/DrawOMML.h"
#include "vkbitmap.h"
#include "vkdrw.h"
#include "vkfil.h"
#include "vkkrn.h"

namespace docx_omml_fuzz {

// A small white page with an engine on it, made once.
struct ScratchPage {
  BITMAPHANDLE bitmap{};
  vkdrw::Engine* page = nullptr;
  vkdrw::Engine* measure = nullptr;
  ScratchPage() {
    V_CreateBitmap(&bitmap, VK_BITMAPHANDLE_SIZE, VK_MEMORY_CONVENTIONAL, 400, 300, 24, VK_ORDER_BGR,
                   nullptr, VK_VIEW_TOPLEFT, nullptr, 0);
    V_Drw_FromBitmap(V_Drw_GetDefaultEngine(), &page, &bitmap);
    V_Drw_Create(V_Drw_GetDefaultEngine(), &measure);
  }
};

ScratchPage& Page() {
  static ScratchPage* page = new ScratchPage;
  return *page;
}

void LayOut(pugi::xml_node oMath, int index) {
  ScratchPage& scratch = Page();
  if (!scratch.page || !scratch.measure) return;
  OmmlParser parser;
  OmmlMathProps_Init(&parser);
  OmmlZone zone;
  std::memset(&zone, 0, sizeof zone);
  if (Omml_ParseZone(&parser, oMath.internal_object(), &zone) != 1) {
    if (zone.root) std::abort();  // a failed parse leaves no tree
    return;
  }
  zone.dpi = 150;
  zone.outputDpi = index & 1 ? 300 : 96;
  zone.inlineMath = index & 2 ? 1 : 0;
  zone.pictureLoader = V_LoadBitmapMemoryA;
  zone.measureEngine = scratch.measure;
  if (Omml_MeasureZone(scratch.measure, &zone) == 1) {
    V_FillBitmap(&scratch.bitmap, 0xffffff);
    Omml_DrawZone(scratch.page, &zone, 10, 10);
    Omml_DrawZoneToBitmap(scratch.page, &zone, 0xffffff, 20, 20);
  }
  Omml_ReleaseZone(&zone);
}

}  // namespace docx_omml_fuzz

// The drawing engine's fonts load once, before the first input (FontWarmUp.h).
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzWarmUpFonts();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 22)) return 0;
  docx_omml_fuzz::Page();  // made before the counts are taken
  pugi::xml_document xml;
  if (!xml.load_buffer(data, size)) return 0;
  const int64_t resources = V_ResourceCount(0);
  const int64_t memory = V_GetMemoryInUse();
  int zones = 0;
  // Every m:oMath in document order, without recursion; nested ones too.
  const pugi::xml_node top = xml.document_element();
  for (pugi::xml_node node = top; node && zones < 200;) {
    if (node.type() == pugi::node_element && std::strcmp(node.name(), "m:oMath") == 0)
      docx_omml_fuzz::LayOut(node, zones++);
    if (node.first_child()) {
      node = node.first_child();
      continue;
    }
    while (node && node != top && !node.next_sibling()) node = node.parent();
    node = node && node != top ? node.next_sibling() : pugi::xml_node();
  }
  if (V_ResourceCount(0) != resources || V_GetMemoryInUse() != memory) std::abort();
  return 0;
}
