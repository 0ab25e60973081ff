// Footnotes, endnotes and header parts with the references that reach them.
// The input holds the parts one after the other, each ending at a line
// "@@PART@@": word/document.xml, word/footnotes.xml, word/endnotes.xml and
// word/header1.xml; the main part's relationships name the header, the main
// part itself and a missing part. The body is laid out in a load pass and a
// render pass, every section's headers and footers once. Every input must
// end with a status and leave the resource tracker as it found it.
#include <pugixml.hpp>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

#include "DocxBody.h"
#include "DocxBodyCalls.h"
#include "DocxHdrFtr.h"
#include "DocxNotes.h"
#include "DocxSection.h"
#include "DocxStructs.h"
#include "DocxXml.h"
#include "vkkrn.h"

namespace docx_notes_fuzz {

const char kRels[] =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" Type=\"header\" Target=\"header1.xml\"/>"
    "<Relationship Id=\"rId2\" Type=\"header\" Target=\"document.xml\"/>"
    "<Relationship Id=\"rId3\" Type=\"footer\" Target=\"missing.xml\"/></Relationships>";
const char* const kPaths[4] = {"word/document.xml", "word/footnotes.xml", "word/endnotes.xml", "word/header1.xml"};

// Paragraphs measure as 10 pixels; their runs go through the parser.
double SubDocument(void*, DocxDocument* document, DocxNode paragraph, DocxFlowContext* flow, double, int* status) {
  const pugi::xml_node p(paragraph);
  const int32_t count = static_cast<int32_t>(std::distance(p.begin(), p.end()));
  const int result = DocxParser_ParseParagraph(document, p.first_child().internal_object(), flow, 1, 0, count,
                                               nullptr, 0);
  *status = result == kDocxParseTableInRun || result == VK_ERR_EXCEPTION ? 1 : result;
  return 10;
}

DocxAreaCalls AreaCalls() {
  DocxAreaCalls calls = *DocxArea_BuilderCalls();
  calls.LayoutSubDocument = SubDocument;
  return calls;
}

void ParseBody(DocxDocument* document, const pugi::xml_node& body) {
  int elements = 0;
  for (pugi::xml_node element = body.first_child(); element && elements < 20000; element = element.next_sibling()) {
    ++elements;
    if (std::strcmp(element.name(), "w:p") != 0) continue;
    DocxFlowContext flow;
    std::memset(&flow, 0, sizeof flow);
    const int32_t count = static_cast<int32_t>(std::distance(element.begin(), element.end()));
    DocxParser_ParseParagraph(document, element.first_child().internal_object(), &flow, 1, 0, count, nullptr, 0);
    DocxFreeFlowContext(&flow);
  }
}

}  // namespace docx_notes_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace docx_notes_fuzz;
  if (size > (1u << 22)) return 0;
  const std::string input(reinterpret_cast<const char*>(data), size);
  const int64_t before = V_ResourceCount(0);
  DocxLoadContext* context = DocxLoadContext::New();
  DocxDocument* document = DocxDocument::New();
  const DocxAreaCalls areas = AreaCalls();
  if (context && document && document->MakePropertyRecords() == 1) {
    size_t start = 0;
    for (int part = 0; part < 4 && start <= input.size(); ++part) {
      size_t end = input.find("@@PART@@", start);
      if (end == std::string::npos) end = input.size();
      DocxPartCache_AddBytes(&context->partCache, kPaths[part], reinterpret_cast<const uint8_t*>(input.data()) + start,
                             end - start);
      start = end + 8;
    }
    DocxPartCache_AddBytes(&context->partCache, "word/_rels/document.xml.rels",
                           reinterpret_cast<const uint8_t*>(kRels), sizeof kRels - 1);
    document->UseLoadContext(context);
    document->resolution = 150;
    document->compatibilityMode = 15;
    document->endnoteFormat = static_cast<int32_t>(size % 6);
    document->endnoteStart = size & 1 ? 2000000000 : 1;
    document->reader.body = DocxBody_DrawNothingCalls();
    document->reader.areas = &areas;
    if (Docx_OpenPart(document, &context->mainPart, kPaths[0]) && context->mainPart.xmlPart &&
        context->mainPart.xmlPart->loadStatus == kDocxPartLoaded) {
      const pugi::xml_node root = context->mainPart.xmlPart->xml->child("w:document");
      context->mainPart.root = root.internal_object();
      DocxSectionProps section;
      std::memset(&section, 0, sizeof section);
      section.pageWidth = 1275;
      section.pageHeight = 1650;
      section.marginLeft = section.marginRight = section.marginTop = 150;
      section.headerDistance = 75;
      std::strcpy(section.references[kDocxDefaultHeader].id, "rId1");
      std::strcpy(section.references[kDocxFirstHeader].id, "rId2");
      std::strcpy(section.references[kDocxDefaultFooter].id, "rId3");
      document->firstSection = document->lastSection = document->currentSection = &section;
      document->sectionCount = 1;
      document->paginating = document->measuring = 1;
      document->bottomLimit = 1500;
      DocxHdrFtr_LayoutAllSections(document);
      ParseBody(document, root.child("w:body"));
      document->paginating = document->measuring = 0;
      document->rendering = document->drawing = 1;
      document->footnoteCounter = 0;
      ParseBody(document, root.child("w:body"));
      DocxHdrFtr_FreeSlots(&section);
      document->firstSection = document->lastSection = document->currentSection = nullptr;
    }
  }
  DocxDocument::Delete(VK_SRC, document);
  DocxLoadContext::Release(context);
  if (V_ResourceCount(0) != before) std::abort();
  return 0;
}
