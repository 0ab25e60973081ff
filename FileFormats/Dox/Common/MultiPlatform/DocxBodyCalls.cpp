/*
 * Supplies two constant call tables for the body parser and chooses between them for a document. A
 * table bound to the reader wins; failing that, a document with a builder gets the draw-nothing
 * table, and any other, a null one included, gets the table that answers VK_ERR_NOT_AVAILABLE.
 * Drawing nothing is not the same as skipping: its run, drawing and shape entries are real
 * parsers, so nested content is still walked. The tables keep no state and leave user null.
 */
#include "DocxBodyCalls.h"

#include <pugixml.hpp>

#include <cstring>

#include "DocxBody.h"
#include "DocxDrawingObject.h"
#include "DocxVmlRead.h"
#include "DocxStructs.h"
#include "vkstatus.h"

namespace docx_body_calls_detail {

int AddRunTextAbsent(void*, DocxDocument*, DocxFlowContext*, DocxRunProps*, const char*, int32_t, int32_t, int32_t) {
  return VK_ERR_NOT_AVAILABLE;
}
int FlushAbsent(void*, DocxDocument*, DocxFlowContext*) { return VK_ERR_NOT_AVAILABLE; }
int AppendLineAbsent(void*, DocxDocument*, int32_t, void*, DocxRunProps*, int32_t, double) {
  return VK_ERR_NOT_AVAILABLE;
}
// The result is a position, not a status, so this call cannot report that it is unavailable: x
// comes back unchanged, meaning no advance. Neither kind nor defaultUsed is written, so a caller
// must set both beforehand. Both tables use it.
double NextTabStopAbsent(void*, DocxDocument*, DocxParaProps*, int32_t*, int32_t*, double, double x) { return x; }
int MetricsAbsent(void*, DocxDocument*, DocxRunProps*, int32_t, DrawTextMetrics*) { return VK_ERR_NOT_AVAILABLE; }
int DocumentAbsent(void*, DocxDocument*) { return VK_ERR_NOT_AVAILABLE; }
int ModeAbsent(void*, DocxDocument*, int32_t) { return VK_ERR_NOT_AVAILABLE; }
int CollectAbsent(void*, DocxDocument*, int32_t, int32_t) { return VK_ERR_NOT_AVAILABLE; }
int NodeAbsent(void*, DocxDocument*, DocxNode, DocxFlowContext*) { return VK_ERR_NOT_AVAILABLE; }
int DrawingAbsent(void*, DocxDocument*, DocxNode, DocxFlowContext*, int32_t) { return VK_ERR_NOT_AVAILABLE; }
int ShapesAbsent(void*, DocxDocument*, DocxNode, DocxFlowContext*, int32_t, int32_t, int32_t) {
  return VK_ERR_NOT_AVAILABLE;
}

int AddRunTextNothing(void*, DocxDocument*, DocxFlowContext*, DocxRunProps*, const char*, int32_t, int32_t, int32_t) {
  return VK_SUCCESS;
}
// Pending text is owned by the document, so it is freed even though nothing is drawn. Clearing the
// pointer lets a second flush find nothing to free.
int FlushNothing(void*, DocxDocument* document, DocxFlowContext*) {
  if (document && document->pendingText) {
    V_LocalFree(document->pendingText, VK_SRC);
    document->pendingText = nullptr;
  }
  return VK_SUCCESS;
}
int AppendLineNothing(void*, DocxDocument*, int32_t, void*, DocxRunProps*, int32_t, double) { return VK_SUCCESS; }
// Succeeds without writing the metrics, so the caller's record must already hold usable values.
int MetricsNothing(void*, DocxDocument*, DocxRunProps*, int32_t, DrawTextMetrics*) { return VK_SUCCESS; }
int DocumentNothing(void*, DocxDocument*) { return VK_SUCCESS; }
int ModeNothing(void*, DocxDocument*, int32_t) { return VK_SUCCESS; }
int CollectNothing(void*, DocxDocument*, int32_t, int32_t) { return VK_SUCCESS; }
int DrawingNothing(void*, DocxDocument*, DocxNode, DocxFlowContext*, int32_t) { return VK_SUCCESS; }
int ShapesNothing(void*, DocxDocument*, DocxNode, DocxFlowContext*, int32_t, int32_t, int32_t) { return VK_SUCCESS; }

// Inserted text is shown: every w:r of the node and its following siblings.
int RunsOfNode(void*, DocxDocument* document, DocxNode node, DocxFlowContext* flow) {
  int result = VK_SUCCESS;
  for (pugi::xml_node element(node); element; element = element.next_sibling()) {
    if (std::strcmp(element.name(), "w:r") != 0) continue;
    result = DocxParser_ParseRun(document, element.first_child().internal_object(), flow, document->currentRun, 0);
    // Only a cancelled parse (-100) ends the walk early. Otherwise the last run's result is
    // returned, or success when there is no w:r.
    if (result == -100) return result;
  }
  return result;
}

// The initialisers are positional and must follow the field order of DocxBodyCalls. FlushAbsent
// fills both the flush and the tab slot, and DrawingAbsent both the drawing and the single-shape
// slot, because the signatures match.
const DocxBodyCalls kNotAvailable = {nullptr,        AddRunTextAbsent, FlushAbsent,  AppendLineAbsent,
                                     NextTabStopAbsent, FlushAbsent,   MetricsAbsent, DocumentAbsent,
                                     ModeAbsent,     CollectAbsent,    NodeAbsent,   DrawingAbsent,
                                     ShapesAbsent,   DrawingAbsent};

// FlushNothing is also the tab call here, so a tab drops the pending text too.
const DocxBodyCalls kDrawNothing = {nullptr,           AddRunTextNothing, FlushNothing,   AppendLineNothing,
                                    NextTabStopAbsent, FlushNothing,      MetricsNothing, DocumentNothing,
                                    ModeNothing,       CollectNothing,    RunsOfNode,     DocxDrawing_ParseDrawing,
                                    DocxVml_ParseShapes, DocxVml_ParseShape};

}  // namespace docx_body_calls_detail

const DocxBodyCalls* DocxBody_NotAvailableCalls() { return &docx_body_calls_detail::kNotAvailable; }
const DocxBodyCalls* DocxBody_DrawNothingCalls() { return &docx_body_calls_detail::kDrawNothing; }

const DocxBodyCalls* DocxBody_Calls(const DocxDocument* document) {
  if (document && document->reader.body) return document->reader.body;
  return document && document->builder ? DocxBody_DrawNothingCalls() : DocxBody_NotAvailableCalls();
}
