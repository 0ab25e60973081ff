// Headers and footers: every section's slots laid out once per load (height,
// shape types, wrap areas, body overlap), the first section's as the
// builder's marginals, and the layout of one part's content for a page.
#ifndef VK_DOCX_HDR_FTR_H
#define VK_DOCX_HDR_FTR_H

#include <cstdint>

#include "DocxStructs.h"

struct DocxHdrFtrRef;
struct DocxLineView;
struct DocxSectionProps;

// The nested-area operations of the layout that header, footer and note
// content needs. The layout binds its own through reader.areas; until it
// does the layout road answers "not available" and the builder road emits
// the content with no geometry.
struct DocxAreaCalls {
  void* user;
  // Measures one w:p as a nested area of the width: its height in pixels;
  // *status 1, -100 cancelled, or a failure.
  double (*LayoutSubDocument)(void* user, DocxDocument* document, DocxNode paragraph, DocxFlowContext* flow,
                              double width, int* status);
  // Lays a w:tbl out from the cursor y: 1 or a failure, its height and
  // whether it floats.
  int (*LayoutTable)(void* user, DocxDocument* document, DocxNode table, double* height, int32_t* floating);
  // Draws the table last laid out.
  int (*DrawTable)(void* user, DocxDocument* document, DocxNode table);
  // Measures (and while drawing, draws) a block w:sdt's content.
  int (*ReadSdtBlock)(void* user, DocxDocument* document, DocxNode sdt, DocxFlowContext* flow, double width,
                      double* height);
  // The x at which an item of itemWidth starts on the current line.
  double (*LineStartX)(void* user, DocxDocument* document, DocxParaProps* para, int32_t firstLine,
                       int32_t rightToLeft, double available, double used, double itemWidth, double x);
  // Draws the page's anchored objects of a layer (0 behind text, 1 in front).
  int (*DrawAnchoredObjects)(void* user, DocxDocument* document, int32_t layer);
  // Lays out a flow's deferred drawing items with drawing off.
  int (*LayoutDeferredItems)(void* user, DocxDocument* document, DocxFlowContext* flow);
  // The paragraph's current line (which 0), the line being drawn (1) or its
  // first line (2): 1, or 0 when there is none.
  int (*GetLine)(void* user, DocxDocument* document, int32_t which, DocxLineView* out);
  int (*SetLine)(void* user, DocxDocument* document, int32_t which, const DocxLineView* line);
  // The paragraph's extra line spacing in pixels.
  double (*ExtraLineSpacing)(void* user, DocxDocument* document, DocxParaProps* para);
  // Moves the cursor x right by the width.
  int (*AdvanceX)(void* user, DocxDocument* document, double width);
  // Places a measured math zone on the paragraph's lines, drawn with them
  // (display: a line of its own, drawn at x). Null where the math code
  // books and draws zones itself through the line calls.
  int (*PlaceMath)(void* user, DocxDocument* document, DocxNode oMath, double x, double width, double height,
                   double ascent, int32_t display);
};

const DocxAreaCalls* DocxArea_Calls(const DocxDocument* document);
const DocxAreaCalls* DocxArea_NotAvailableCalls();
const DocxAreaCalls* DocxArea_BuilderCalls();

// Lays out the header and footer slots of every section (load pass): 1, -1
// memory, -100 cancelled, or a builder failure.
int DocxHdrFtr_LayoutAllSections(DocxDocument* document);
// Opens the part named by source's id into destination's header part (part
// kind 1) or footer part (other kinds).
void DocxHdrFtr_OpenPart(DocxDocument* document, const DocxHdrFtrRef* source, DocxHdrFtrRef* destination);
// Keeps every v:shapetype of the part: 1, or -1 without memory.
int DocxHdrFtr_CollectShapeTypes(DocxHdrFtrRef* slot, const DocxPart* part);
// Lays out the part's content from firstChild: 1 or the status callback's
// answer, -100 cancelled, -1 memory.
int DocxHdrFtr_LayoutPart(DocxDocument* document, DocxNode firstChild, double* height);
// The page's header and footer (chosen as the page's margins are) laid out
// and drawn in a render pass: 1 or a failure.
int DocxHdrFtr_LayoutPageParts(DocxDocument* document, int32_t page, const DocxSectionProps* section);
// Frees what the section's slots own.
void DocxHdrFtr_FreeSlots(DocxSectionProps* section);
int DocxXml_IsTableNode(DocxNode node);

// Content of a header, footer or note kept from the builder while the
// builder road lays it out for its geometry only.
struct DocxBuilderHold {
  DocxDocument* document;
  DocCoreBuilder* builder;
  const DocxBodyCalls* body;
  const DocxAreaCalls* areas;
  int32_t override;
  void Begin(DocxDocument* target);
  void End();
};

#endif
