// A document.xml body through the paragraph and run parser with the document
// builder bound to a real document-core engine. Every input must end with a
// status, and leave the resource tracker as it found it.
#include <unistd.h>

#include <pugixml.hpp>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "DocBuilder.h"
#include "DocxBody.h"
#include "DocxStructs.h"
#include "vkdoccore.h"
#include "vkkrn.h"

namespace docx_body_fuzz {

void ParseBody(DocxDocument* document, const pugi::xml_node& body) {
  DocxFlowContext flow;
  // Cleared once, then freed after each paragraph and used again for the next, so the free has to
  // leave it fit for reuse.
  std::memset(&flow, 0, sizeof flow);
  int elements = 0;
  // The limit counts every sibling, text nodes and other elements included, not just paragraphs.
  for (pugi::xml_node element = body.first_child(); element && elements < 20000; element = element.next_sibling()) {
    ++elements;
    if (std::strcmp(element.name(), "w:p") != 0) continue;
    // Counts all direct child nodes. Whitespace is kept by the parse flags, so two runs with a
    // space between them give 3. An empty paragraph gives 0 and a null first node.
    const int32_t count = static_cast<int32_t>(std::distance(element.begin(), element.end()));
    DocxParser_ParseParagraph(document, element.first_child().internal_object(), &flow, 1, 0, count, nullptr, 0);
    DocxFreeFlowContext(&flow);
  }
}

}  // namespace docx_body_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace docx_body_fuzz;
  if (size > (1u << 22)) return 0;
  static const std::string path = "/tmp/fuzz-docx-body-" + std::to_string(getpid()) + ".json";
  pugi::xml_document xml;
  if (!xml.load_buffer(data, size, pugi::parse_default | pugi::parse_ws_pcdata)) return 0;
  const pugi::xml_node root = xml.first_child();
  // Accepts a full document with a w:body inside its root, or a bare root whose own children are
  // the paragraphs.
  const pugi::xml_node body = root.child("w:body") ? root.child("w:body") : root;
  // Taken after the XML is loaded; the tree is still alive at the final comparison, so it cannot
  // tip the balance.
  const int64_t before = V_ResourceCount(0);
  DocCoreEngineObject* engine = nullptr;
  if (V_DC_CreateDocumentEngine(&engine) != 1) return 0;
  {
    DocCoreOutputRecord record = {};
    record.uStructSize = sizeof record;
    record.Engine = engine;
    record.OutputFile = path.c_str();
    DocCoreBuilder builder;
    DocxDocument* document = DocxDocument::New();
    int marker = 1;
    // The order matters: each step runs only if the one before succeeded, and a failure skips
    // parsing but still reaches the clean-up.
    if (document && document->MakePropertyRecords() == 1 && builder.Bind(&record) == 1 &&
        builder.BeginDocument(&marker) == 1) {
      document->resolution = 150;
      document->paginating = 1;
      document->measuring = 1;
      // A missing attribute reads as an empty string, which leaves this 0.
      document->preserveSpace = std::strcmp(root.attribute("xml:space").value(), "preserve") == 0;
      document->builder = &builder;
      ParseBody(document, body);
      builder.EndDocument();
      // The document only borrows the builder, which lives on this stack, so the pointer is
      // cleared before the document is deleted.
      document->builder = nullptr;
    }
    DocxDocument::Delete(VK_SRC, document);
  }
  // The block above has already ended the builder's life, so the engine goes last.
  V_DC_DestroyDocumentEngine(engine);
  std::remove(path.c_str());
  if (V_ResourceCount(0) != before) std::abort();
  return 0;
}
