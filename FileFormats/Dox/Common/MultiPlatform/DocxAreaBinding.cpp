// The layout road's nested-area calls: header, footer and note paragraphs
// through the text-line layout, inline math booked on its lines.
#include "DocxAreaBinding.h"

#include <pugixml.hpp>

#include <cstring>

#include "DocxBody.h"
#include "DocxFlow.h"
#include "DocxHdrFtr.h"
#include "DocxMath.h"
#include "DocxProps.h"
#include "DocxSection.h"
#include "DocxStructs.h"
#include "DocxTableLayout.h"
#include "DocxText.h"
#include "vkstatus.h"

namespace docx_area_binding_detail {

// Lines are drawn only while a page is rendered: the load measures.
bool AreaDraws(const DocxDocument* document) { return document->rendering && document->pageEngine; }

double AreaSubDocument(void*, DocxDocument* document, DocxNode paragraph, DocxFlowContext* flow, double width,
                       int* status) {
  double height = 0;
  // A footnote paragraph that starts below the page shows nothing there: a
  // render of a page with thousands of notes lays out only those on it.
  const DocxSectionProps* section = document->currentSection;
  if (document->partKind == 3 && AreaDraws(document) && section && document->y >= section->pageHeight) {
    if (status) *status = VK_SUCCESS;
    return 0;
  }
  const int result = DocxText_LayoutArea(document, paragraph, flow, width, AreaDraws(document) ? 1 : 0, &height);
  // The area's paragraph is measured and drawn here, spacing included: the
  // caller adds no spacing of its own and draws no lines again.
  document->para.spacingBefore = 0;
  document->para.spacingOwed = 0;
  if (status) *status = result;
  return result == VK_SUCCESS ? height : 0;
}

// Tables of headers, footers and notes: measured here, drawn (while a page
// is rendered) when the part asks for it, at the same y.
int AreaTable(void*, DocxDocument* document, DocxNode table, double* height, int32_t* floating) {
  return DocxTable_LayoutAreaTable(document, table, 0, height, floating);
}
int AreaDrawTable(void*, DocxDocument* document, DocxNode table) {
  if (!AreaDraws(document)) return VK_SUCCESS;
  return DocxTable_LayoutAreaTable(document, table, 1, nullptr, nullptr);
}

// A block tag's paragraphs one under the other.
int AreaSdt(void*, DocxDocument* document, DocxNode sdt, DocxFlowContext* flow, double width, double* height) {
  if (height) *height = 0;
  const double y = document->y;
  double total = 0;
  int depth = 0;
  pugi::xml_node content = pugi::xml_node(sdt).child("w:sdtContent");
  for (pugi::xml_node child = content.first_child(); child; child = child.next_sibling()) {
    const char* name = child.name();
    if (std::strcmp(name, "w:sdt") == 0 && depth < kDocxMaxBodyNesting) {
      // Nested tags are walked in place, without recursion.
      pugi::xml_node inner = child.child("w:sdtContent").first_child();
      if (inner) {
        ++depth;
        child = inner;
        name = child.name();
      }
    }
    if (std::strcmp(name, "w:p") == 0) {
      document->y = y + total;
      double measured = 0;
      const int status =
          DocxText_LayoutArea(document, child.internal_object(), flow, width, AreaDraws(document) ? 1 : 0, &measured);
      DocxFreeFlowContext(flow);
      if (status != VK_SUCCESS) {
        document->y = y;
        return status;
      }
      total += measured;
    }
    while (depth > 0 && !child.next_sibling()) {
      child = child.parent().parent();  // w:sdtContent, then its w:sdt
      --depth;
    }
  }
  document->y = y;
  if (height) *height = total;
  return VK_SUCCESS;
}

// Where an item of itemWidth starts on a line of the paragraph.
double AreaLineStartX(void*, DocxDocument* document, DocxParaProps* para, int32_t firstLine, int32_t,
                      double available, double used, double itemWidth, double x) {
  const DocxSectionProps* section = document->currentSection;
  double start = DocxSection_LeftMargin(document, section) + document->columnOffsetX + x;
  if (!para) return start;
  start += para->indentLeft;
  if (firstLine) start = DocxText_FirstLineStart(para, start);
  const double free = available - (used + itemWidth);
  if (free > 0) {
    if (para->justification == 2) start += free * 0.5;
    if (para->justification == 3 || para->justification == 4) start += free;
  }
  return start;
}

// Anchored and deferred drawing items belong to the drawing layout.
int AreaLayer(void*, DocxDocument*, int32_t) { return VK_SUCCESS; }
int AreaDeferred(void*, DocxDocument*, DocxFlowContext*) { return VK_SUCCESS; }

// Math goes through PlaceMath: no line is handed out to be raised.
int AreaGetLine(void*, DocxDocument*, int32_t, DocxLineView*) { return 0; }
int AreaSetLine(void*, DocxDocument*, int32_t, const DocxLineView*) { return 0; }
// Line heights already hold the paragraph's line rule.
double AreaExtraSpacing(void*, DocxDocument*, DocxParaProps*) { return 0; }
int AreaAdvance(void*, DocxDocument* document, double width) {
  if (!document) return VK_ERR_INVALID_PARAMETER;
  document->x += width;
  return VK_SUCCESS;
}

int AreaPlaceMath(void*, DocxDocument* document, DocxNode oMath, double x, double width, double height,
                  double ascent, int32_t display) {
  return DocxText_AddMathItem(document, oMath, x, width, height, ascent, display);
}

const DocxAreaCalls kLayoutAreaCalls = {nullptr,        AreaSubDocument, AreaTable,    AreaDrawTable,
                                        AreaSdt,        AreaLineStartX,  AreaLayer,    AreaDeferred,
                                        AreaGetLine,    AreaSetLine,     AreaExtraSpacing, AreaAdvance,
                                        AreaPlaceMath};

}  // namespace docx_area_binding_detail

const DocxAreaCalls* DocxAreaBinding_Calls() { return &docx_area_binding_detail::kLayoutAreaCalls; }

void DocxAreaBinding_Bind(DocxDocument* document) {
  // The builder road keeps its own table (content to the builder).
  if (document && !document->builder && !document->reader.areas)
    document->reader.areas = DocxAreaBinding_Calls();
}

int DocxAreaBinding_DrawPageParts(DocxDocument* document) {
  if (!document || !document->rendering) return VK_ERR_INVALID_PARAMETER;
  // Notes are drawn where their references are met, from the top of the
  // page's note area down.
  document->bottomLimit = document->headerBlockHeight + document->bodyBottom;
  // A multi-column page draws each column's notes at that column's bottom.
  document->noteHeightToDraw = DocxFlow_ColumnNotes(document, -1);
  document->separatorDrawn = 0;
  const DocxSectionProps* section = document->currentSection;
  if (document->reader.areas != DocxAreaBinding_Calls() || !document->hasHeaderFooterParts || !section ||
      !section->hasHeaderOrFooter)
    return VK_SUCCESS;
  const int32_t drawing = document->drawing;
  document->drawing = 1;
  const int status = DocxHdrFtr_LayoutPageParts(document, document->pageNumber, section);
  document->drawing = drawing;
  return status;
}
