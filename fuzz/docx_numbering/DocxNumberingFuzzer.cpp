// The numbering reader on an arbitrary numbering part: definitions,
// instances and overrides are loaded, then every w:numPr the part holds is
// resolved to a label in document order (counters advanced as the list-label
// step does), followed by levels and numIds outside every range.
#include <pugixml.hpp>

#include <cstdint>
#include <cstring>

#include "DocxList.h"
#include "DocxProps.h"
#include "DocxStructs.h"
#include "DocxXml.h"
#include "vkkrn.h"

namespace docx_numbering_fuzz {

constexpr int kMaxNumPrs = 5000;

void Label(DocxDocument* document, DocxParaProps* para, DocxNode numPr, int32_t level, int32_t numId) {
  document->reader.listLabelPending = 0;
  DocxList_ComputeLabel(document, para, numPr, level, numId);
  if (!document->reader.listLabelPending || !document->listState) return;
  const DocxListState* list = document->listState;
  if (std::strlen(list->labelText) >= kDocxNameCapacity) __builtin_trap();
  DocxParser_ListLabelKind(document, list);
  DocxList_AdvanceCounter(document, list->numId, list->level);
  document->reader.listLabelPending = 0;
}

}  // namespace docx_numbering_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace docx_numbering_fuzz;
  if (size > (1u << 20)) return 0;
  DocxLoadContext* context = DocxLoadContext::New();
  DocxDocument* document = DocxDocument::New();
  if (!context || !document) {
    DocxDocument::Delete(VK_SRC, document);
    DocxLoadContext::Release(context);
    return 0;
  }
  document->resolution = 150;
  document->MakePropertyRecords();
  document->UseLoadContext(context);
  document->paginating = document->measuring = 1;
  DocxXmlPart* part = DocxPartCache_AddBytes(&context->partCache, "word/numbering.xml", data, size);
  if (part && part->loadStatus == kDocxPartLoaded && DocxList_LoadNumbering(document, context) == 1) {
    DocxParaProps* para = document->currentPara;
    int count = 0;
    for (const pugi::xpath_node& numPr : part->xml->select_nodes("//w:numPr")) {
      if (++count > kMaxNumPrs) break;
      Label(document, para, numPr.node().internal_object(), -1, -1);
    }
    const int32_t levels[] = {-3, -1, 0, 8, 9, 2147483647};
    const int32_t numIds[] = {-1, 0, 1, 2, 2147483647};
    for (int32_t level : levels)
      for (int32_t numId : numIds) Label(document, para, nullptr, level, numId);
    DocxList_ApplyLevelParaProps(document, 1, 0);
  }
  DocxDocument::Delete(VK_SRC, document);
  DocxLoadContext::Release(context);
  return 0;
}
