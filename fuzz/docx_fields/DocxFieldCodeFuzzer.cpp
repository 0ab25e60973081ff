// The field state machine on arbitrary body XML: the bytes are the inside of
// a w:body whose paragraphs are parsed in the load and the render pass (field
// characters, instruction texts, simple fields, form data, content tags,
// hyperlinks, insertions and deletions); then the bytes as one instruction
// through the evaluators.
#include <pugixml.hpp>

#include <cstdint>
#include <cstring>
#include <string>

#include "DocxBody.h"
#include "DocxBodyCalls.h"
#include "DocxField.h"
#include "DocxSection.h"
#include "DocxStructs.h"
#include "vkkrn_memory.h"

namespace docx_field_code_fuzz {

void ParseBody(const pugi::xml_node& body, int32_t rendering) {
  DocxDocument* document = DocxDocument::New();
  if (!document) return;
  DocxSectionProps section;
  std::memset(&section, 0, sizeof section);
  section.firstPage = 1;
  section.numberingFormat = rendering ? 2 : 0;
  if (document->MakePropertyRecords() == 1) {
    document->resolution = 150;
    document->paginating = !rendering;
    document->rendering = rendering;
    document->measuring = !rendering;
    document->pageNumber = 3;
    document->pageCount = 7;
    document->currentSection = &section;
    document->reader.body = DocxBody_DrawNothingCalls();
    DocxFlowContext flow;
    std::memset(&flow, 0, sizeof flow);
    for (pugi::xml_node p = body.child("w:p"); p; p = p.next_sibling("w:p")) {
      const int32_t count = static_cast<int32_t>(std::distance(p.begin(), p.end()));
      DocxParser_ParseParagraph(document, p.first_child().internal_object(), &flow, 0, 0, count, nullptr, 0);
      DocxFreeFlowContext(&flow);
      if (document->fieldDepth < 0) __builtin_trap();
    }
  }
  document->currentSection = nullptr;
  DocxDocument::Delete(VK_SRC, document);
}

}  // namespace docx_field_code_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (12u << 20)) return 0;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::string xml =
      "<w:body xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\""
      " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">" +
      bytes + "</w:body>";
  pugi::xml_document document;
  if (document.load_buffer(xml.data(), xml.size(), pugi::parse_default | pugi::parse_ws_pcdata)) {
    docx_field_code_fuzz::ParseBody(document.first_child(), 0);
    docx_field_code_fuzz::ParseBody(document.first_child(), 1);
  }
  // The bytes (to their first NUL) as an instruction.
  const std::string instruction = bytes.substr(0, bytes.find('\0'));
  V_LocalFree(DocxParser_EvaluateIf(instruction.c_str()), VK_SRC);
  V_LocalFree(DocxParser_EvaluateCompare(instruction.c_str()), VK_SRC);
  char* formula = nullptr;
  DocxParser_SplitFieldArgument(instruction.c_str(), &formula);
  V_LocalFree(formula, VK_SRC);
  return 0;
}
