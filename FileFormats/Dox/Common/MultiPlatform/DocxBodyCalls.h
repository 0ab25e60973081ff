// The layout and drawing operations the paragraph and run parser calls while
// a body is laid out. The parser reaches them through this table so that the
// layout can bind its own; until it does, the layout road answers "not
// available" and the document-core road (whose content goes to the builder
// directly) draws nothing.
#ifndef VK_DOCX_BODY_CALLS_H
#define VK_DOCX_BODY_CALLS_H

#include <cstdint>

struct DocxDocument;
struct DocxFlowContext;
struct DocxRunProps;
struct DocxParaProps;
struct DrawTextMetrics;
namespace pugi {
struct xml_node_struct;
}
using DocxNode = pugi::xml_node_struct*;

struct DocxBodyCalls {
  void* user;
  // Lays out text[0, length) from startOffset; preserve keeps blanks and tabs.
  int (*AddRunText)(void* user, DocxDocument* document, DocxFlowContext* flow, DocxRunProps* run, const char* text,
                    int32_t length, int32_t startOffset, int32_t preserve);
  int (*FlushPendingText)(void* user, DocxDocument* document, DocxFlowContext* flow);
  int (*AppendLine)(void* user, DocxDocument* document, int32_t firstLine, void* box, DocxRunProps* run,
                    int32_t lineNumberOffset, double height);
  double (*NextTabStop)(void* user, DocxDocument* document, DocxParaProps* para, int32_t* kind, int32_t* defaultUsed,
                        double leftStart, double x);
  int (*ApplyTab)(void* user, DocxDocument* document, DocxFlowContext* flow);
  int (*GetFontMetrics)(void* user, DocxDocument* document, DocxRunProps* run, int32_t size, DrawTextMetrics* out);
  int (*NewPage)(void* user, DocxDocument* document);
  int (*ResetPosition)(void* user, DocxDocument* document, int32_t mode);
  int (*CollectPageDrawings)(void* user, DocxDocument* document, int32_t lastElement, int32_t mode);
  int (*LayoutRunsOf)(void* user, DocxDocument* document, DocxNode node, DocxFlowContext* flow);
  int (*DocxDrawing_ParseDrawing)(void* user, DocxDocument* document, DocxNode first, DocxFlowContext* flow,
                                  int32_t childCount);
  int (*DocxVml_ParseShapes)(void* user, DocxDocument* document, DocxNode first, DocxFlowContext* flow,
                             int32_t childCount, int32_t autoFit, int32_t upright);
  int (*DocxVml_ParseShape)(void* user, DocxDocument* document, DocxNode first, DocxFlowContext* flow,
                            int32_t childCount);
};

// The table bound to the document, or the road's default.
const DocxBodyCalls* DocxBody_Calls(const DocxDocument* document);
// The defaults: every call -16 (layout road), or every call 1 (builder road).
const DocxBodyCalls* DocxBody_NotAvailableCalls();
const DocxBodyCalls* DocxBody_DrawNothingCalls();

#endif
