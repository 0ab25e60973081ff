// Arbitrary bytes as the XML content of a w:pict, walked by the VML walker on
// a US-letter page while paginating (shape types, inline and floating
// objects listed), then the listed objects drawn on a small page bitmap.
#include <pugixml.hpp>

#include <cstdint>
#include <cstring>

#include "DocxDrawingObject.h"
#include "DocxPageDecor.h"
#include "DocxSection.h"
#include "DocxStructs.h"
#include "DocxVmlRead.h"
#include "vkkrn.h"
#include "vkstatus.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (8u << 20)) return 0;
  pugi::xml_document xml;
  if (!xml.load_buffer(data, size, pugi::parse_default, pugi::encoding_utf8)) return 0;
  pugi::xml_node pict = xml.first_child();
  if (!pict) return 0;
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
  // The run and paragraph records a paragraph's layout would have.
  if (document->MakePropertyRecords() != VK_SUCCESS) {
    document->currentSection = document->firstSection = nullptr;
    DocxDocument::Delete(VK_SRC, document);
    return 0;
  }
  const auto count = static_cast<int32_t>(std::distance(pict.begin(), pict.end()));
  DocxVml_ParseShapes(nullptr, document, pict.first_child().internal_object(), nullptr, count, 0, 0);
  if (document->CreatePageBitmap(nullptr) == VK_SUCCESS) {
    document->rendering = 1;
    DocxDrawing_DrawAnchoredObjects(document, document->anchoredObjects, document->anchoredObjectCount, 0, 0);
    DocxVml_ParseShapes(nullptr, document, pict.first_child().internal_object(), nullptr, count, 0, 0);
  }
  document->currentSection = document->firstSection = nullptr;
  DocxDocument::Delete(VK_SRC, document);
  return 0;
}
