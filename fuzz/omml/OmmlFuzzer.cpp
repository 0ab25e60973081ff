// Office Math trees through the zone parse, the math property readers and
// the placement of display and inline math (with zone calls that measure a
// fixed box). Every input must end with a status and leave the resource
// tracker as it found it.
#include <pugixml.hpp>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "DocxBodyCalls.h"
#include "DocxHdrFtr.h"
#include "DocxMath.h"
#include "DocxStructs.h"
#include "vkkrn.h"

namespace omml_fuzz {

int32_t Measure(void*, vkdrw::Engine*, OmmlZone* zone) {
  zone->width = 40;
  zone->height = 20;
  zone->ascent = 15;
  return zone->root ? 1 : -1;
}
int32_t Draw(void*, vkdrw::Engine*, OmmlZone*, double, double) { return 1; }
int32_t DrawToBitmap(void*, vkdrw::Engine*, OmmlZone*, uint32_t, double, double) { return 1; }
const DocxMathZoneCalls kCalls = {nullptr, Measure, Draw, DrawToBitmap};

// Every element in document order without recursion, at most limit of them.
template <class Visit>
void Walk(const pugi::xml_node& top, int limit, Visit visit) {
  for (pugi::xml_node node = top; node && limit > 0;) {
    if (node.type() == pugi::node_element) {
      --limit;
      visit(node);
    }
    if (node.first_child()) {
      node = node.first_child();
      continue;
    }
    while (node && node != top && !node.next_sibling()) node = node.parent();
    node = node && node != top ? node.next_sibling() : pugi::xml_node();
  }
}

}  // namespace omml_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace omml_fuzz;
  if (size > (1u << 22)) return 0;
  pugi::xml_document xml;
  if (!xml.load_buffer(data, size, pugi::parse_default | pugi::parse_ws_pcdata_single)) return 0;
  const int64_t before = V_ResourceCount(0);
  DocxDocument* document = DocxDocument::New();
  if (document && document->MakePropertyRecords() == 1) {
    document->resolution = 150;
    document->reader.math = &kCalls;
    document->reader.areas = DocxArea_BuilderCalls();
    document->reader.body = DocxBody_DrawNothingCalls();
    int zones = 0;
    Walk(xml.document_element(), 200000, [&](const pugi::xml_node& node) {
      const char* name = node.name();
      if (std::strcmp(name, "m:mathPr") == 0) {
        if (DocxMathDefaults* defaults = DocxMath_Defaults(document))
          Omml_ReadMathPr(node.internal_object(), &defaults->parser);
      } else if (zones < 500 && std::strcmp(name, "m:oMathPara") == 0) {
        ++zones;
        document->measuring = zones & 1;
        document->drawing = !document->measuring;
        DocxDocument_ParseMathParagraph(document, node.internal_object());
      } else if (zones < 500 && std::strcmp(name, "m:oMath") == 0) {
        ++zones;
        OmmlParser parser;
        DocxMath_MakeTemplate(document, &parser);
        OmmlZone zone;
        std::memset(&zone, 0, sizeof zone);
        if (Omml_ParseZone(&parser, node.internal_object(), &zone) == 1) Omml_ReleaseZone(&zone);
        if (zone.root) std::abort();  // a failed parse leaves no tree
        DocxDocument_ParseInlineMath(document, node.internal_object());
      }
    });
  }
  DocxDocument::Delete(VK_SRC, document);
  if (V_ResourceCount(0) != before) std::abort();
  return 0;
}
