// Arbitrary bytes as XML: every element is read as a DrawingML colour parent,
// a colour element, an a:duotone and a VML v:stroke; the children of the root
// are walked as the content of a w:drawing while paginating, and the listed
// objects drawn on a small page bitmap.
#include <pugixml.hpp>

#include <cstdint>
#include <cstring>

#include "DocxDrawingColor.h"
#include "DocxDrawingObject.h"
#include "DocxSection.h"
#include "DocxStructs.h"
#include "DocxVml.h"
#include "vkkrn.h"
#include "vkstatus.h"

namespace docx_drawing_fuzz_detail {

// Every element once, without recursion: hostile nesting is deep.
void ReadEveryColour(DocxDocument* document, pugi::xml_node root) {
  int64_t visited = 0;
  for (pugi::xml_node node = root; node && visited < 200000; ++visited) {
    if (node.type() == pugi::node_element) {
      DocxDrawing_ReadColor(document, node.internal_object(), 0xFF000000u);
      DocxDrawing_ReadColorElement(document, node.internal_object(), 0xFF000000u);
      DocxDrawingObject object;
      std::memset(&object, 0, sizeof object);
      DocxDrawing_ReadDuotone(document, node.internal_object(), &object);
      DocxVmlLineFill lineFill;
      std::memset(&lineFill, 0, sizeof lineFill);
      DocxVml_ReadStroke(document, node.internal_object(), &lineFill);
    }
    if (node.first_child()) {
      node = node.first_child();
      continue;
    }
    while (node && node != root && !node.next_sibling()) node = node.parent();
    if (!node || node == root) break;
    node = node.next_sibling();
  }
}

}  // namespace docx_drawing_fuzz_detail

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (8u << 20)) return 0;
  pugi::xml_document xml;
  if (!xml.load_buffer(data, size, pugi::parse_default, pugi::encoding_utf8)) return 0;
  pugi::xml_node drawing = xml.first_child();
  if (!drawing) return 0;
  DocxDocument* document = DocxDocument::New();
  if (!document) return 0;
  DocxSectionProps section;
  std::memset(&section, 0, sizeof section);
  section.pageWidth = 1275;
  section.pageHeight = 1650;
  section.marginLeft = section.marginRight = section.marginTop = section.marginBottom = 150;
  document->resolution = 150;
  document->outputResolution = 36;
  document->currentSection = document->firstSection = &section;
  document->resumeState.pageWidth = 1275;
  document->resumeState.pageHeight = 1650;
  document->pageNumber = 1;
  std::strcpy(document->themeColours[0].name, "accent1");
  std::strcpy(document->themeColours[0].value, "4F81BD");
  docx_drawing_fuzz_detail::ReadEveryColour(document, drawing);
  if (document->MakePropertyRecords() == VK_SUCCESS) {
    const auto count = static_cast<int32_t>(std::distance(drawing.begin(), drawing.end()));
    DocxDrawing_ParseDrawing(nullptr, document, drawing.first_child().internal_object(), nullptr, count);
    if (document->CreatePageBitmap(nullptr) == VK_SUCCESS) {
      document->rendering = 1;
      DocxDrawing_DrawPageObjects(document, document->anchoredObjects, document->anchoredObjectCount, 0);
    }
  }
  document->currentSection = document->firstSection = nullptr;
  DocxDocument::Delete(VK_SRC, document);
  return 0;
}
