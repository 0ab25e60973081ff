/*
 * Provides two fixed tables of nested-area calls and chooses the one a document uses. One table
 * answers "not available" wherever layout would be needed; the other passes paragraphs and tables
 * to the document builder and reports zero geometry. DocxArea_Calls prefers the calls bound in
 * reader.areas, then the builder table when the document has a builder, then the refusing table.
 * DocxBuilderHold takes the builder out of a document for a while, so that the same content can
 * run for its geometry without being emitted. Its Begin and End must enclose that work, because
 * End puts back what Begin saved.
 */
#include <pugixml.hpp>

#include <cstring>
#include <iterator>

#include "DocxBody.h"
#include "DocxBodyCalls.h"
#include "DocxHdrFtr.h"
#include "DocxTableLayout.h"
#include "vkstatus.h"

namespace docx_area_calls_detail {

// The return value is a height, so the refusal can only travel through *status; a caller that
// looks at the height alone sees 0.
double SubDocumentAbsent(void*, DocxDocument*, DocxNode, DocxFlowContext*, double, int* status) {
  if (status) *status = VK_ERR_NOT_AVAILABLE;
  return 0;
}
int TableAbsent(void*, DocxDocument*, DocxNode, double* height, int32_t* floating) {
  if (height) *height = 0;
  if (floating) *floating = 0;
  return VK_ERR_NOT_AVAILABLE;
}
int DrawTableAbsent(void*, DocxDocument*, DocxNode) { return VK_ERR_NOT_AVAILABLE; }
int SdtAbsent(void*, DocxDocument*, DocxNode, DocxFlowContext*, double, double* height) {
  if (height) *height = 0;
  return VK_ERR_NOT_AVAILABLE;
}
// Both tables share this one: the item starts at the x passed in, whatever the alignment,
// direction or room on the line.
double LineStartAt(void*, DocxDocument*, DocxParaProps*, int32_t, int32_t, double, double, double, double x) {
  return x;
}
int LayerAbsent(void*, DocxDocument*, int32_t) { return VK_ERR_NOT_AVAILABLE; }
int DeferredAbsent(void*, DocxDocument*, DocxFlowContext*) { return VK_ERR_NOT_AVAILABLE; }

// The builder road: content goes to the builder as the parser reads it.
int EmitParagraph(DocxDocument* document, const pugi::xml_node& paragraph, DocxFlowContext* flow) {
  const int32_t count = static_cast<int32_t>(std::distance(paragraph.begin(), paragraph.end()));
  return DocxParser_ParseParagraph(document, paragraph.first_child().internal_object(), flow, 1, 0, count, nullptr,
                                   0);
}
double SubDocumentEmit(void*, DocxDocument* document, DocxNode paragraph, DocxFlowContext* flow, double,
                       int* status) {
  const int result = EmitParagraph(document, pugi::xml_node(paragraph), flow);
  // A table found in a run is an answer of the parser, not a failure, so it counts as success
  // here. Other results pass through unchanged.
  if (status) *status = result == kDocxParseTableInRun ? VK_SUCCESS : result;
  return 0;
}
// A marginal's table goes to the builder as a body table does; a held
// section (no builder) emits nothing.
int TableEmit(void*, DocxDocument* document, DocxNode table, double* height, int32_t* floating) {
  if (height) *height = 0;
  if (floating) *floating = 0;
  return document && document->builder ? DocxTable_EmitToBuilder(document, table, 0) : VK_SUCCESS;
}
int DrawTableNothing(void*, DocxDocument*, DocxNode) { return VK_SUCCESS; }
int SdtEmit(void*, DocxDocument* document, DocxNode sdt, DocxFlowContext* flow, double, double* height) {
  if (height) *height = 0;
  // Only direct w:p and w:tbl children are emitted. Without a w:sdtContent pugixml yields an empty
  // node, the loop does not run and the answer is success.
  for (pugi::xml_node child : pugi::xml_node(sdt).child("w:sdtContent").children()) {
    int status = VK_SUCCESS;
    if (std::strcmp(child.name(), "w:p") == 0) {
      status = EmitParagraph(document, child, flow);
      // Drops the paragraph's deferred items and hyperlink texts, so the next paragraph starts
      // with none of them in the shared flow.
      DocxFreeFlowContext(flow);
    } else if (std::strcmp(child.name(), "w:tbl") == 0) {
      status = TableEmit(nullptr, document, child.internal_object(), nullptr, nullptr);
      if (status != VK_SUCCESS && status != -100) return status;
    }
    if (status == -100) return status;
  }
  return VK_SUCCESS;
}
int LayerNothing(void*, DocxDocument*, int32_t) { return VK_SUCCESS; }
int DeferredNothing(void*, DocxDocument*, DocxFlowContext*) { return VK_SUCCESS; }
int NoLine(void*, DocxDocument*, int32_t, DocxLineView*) { return 0; }
int SetNoLine(void*, DocxDocument*, int32_t, const DocxLineView*) { return 0; }
double NoExtraSpacing(void*, DocxDocument*, DocxParaProps*) { return 0; }
int AdvanceAbsent(void*, DocxDocument*, double) { return VK_ERR_NOT_AVAILABLE; }
int AdvanceNothing(void*, DocxDocument*, double) { return VK_SUCCESS; }

// The entries are matched by position to the fields of DocxAreaCalls, so both tables must change
// with that struct. The closing null is PlaceMath, which callers have to test before use.
const DocxAreaCalls kAreaNotAvailable = {nullptr,     SubDocumentAbsent, TableAbsent, DrawTableAbsent, SdtAbsent,
                                         LineStartAt, LayerAbsent,       DeferredAbsent, NoLine,   SetNoLine,
                                         NoExtraSpacing, AdvanceAbsent,  nullptr};
const DocxAreaCalls kAreaBuilder = {nullptr,     SubDocumentEmit, TableEmit, DrawTableNothing, SdtEmit,
                                    LineStartAt, LayerNothing,    DeferredNothing, NoLine,       SetNoLine,
                                    NoExtraSpacing, AdvanceNothing, nullptr};

}  // namespace docx_area_calls_detail

const DocxAreaCalls* DocxArea_NotAvailableCalls() { return &docx_area_calls_detail::kAreaNotAvailable; }
const DocxAreaCalls* DocxArea_BuilderCalls() { return &docx_area_calls_detail::kAreaBuilder; }

const DocxAreaCalls* DocxArea_Calls(const DocxDocument* document) {
  if (document && document->reader.areas) return document->reader.areas;
  return document && document->builder ? DocxArea_BuilderCalls() : DocxArea_NotAvailableCalls();
}

// Saves the builder and the calls that go with it, then hides them. With a null target or no
// builder nothing in the document changes, and End has nothing to undo.
void DocxBuilderHold::Begin(DocxDocument* target) {
  document = target;
  builder = target ? target->builder : nullptr;
  body = target ? target->reader.body : nullptr;
  areas = target ? target->reader.areas : nullptr;
  override = target ? target->builderOverride : 0;
  if (!builder) return;
  // The geometry calls stay those of the road, the output is dropped.
  if (!body) target->reader.body = DocxBody_DrawNothingCalls();
  // With the builder gone, DocxArea_Calls would fall back to the refusing table, so the builder
  // table is bound explicitly. TableEmit then sees no builder and emits nothing.
  if (!areas) target->reader.areas = DocxArea_BuilderCalls();
  target->builder = nullptr;
  target->builderOverride = 1;
}

// Clearing the saved builder at the end makes a second End do nothing.
void DocxBuilderHold::End() {
  if (!document || !builder) return;
  document->builder = builder;
  document->reader.body = body;
  document->reader.areas = areas;
  document->builderOverride = override;
  builder = nullptr;
}
