#include "DocxTableDivisions.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "DocxBody.h"
#include "DocxFlow.h"
#include "DocxLayout.h"
#include "DocxParagraphBorders.h"
#include "DocxRead.h"
#include "DocxSection.h"
#include "DocxSettings.h"
#include "DocxTableLayout.h"
#include "DocxXml.h"
#include "vkstatus.h"

namespace docx_table_divisions_detail {

static_assert(kDocxMaxOpenDivisions == kDocxMaxBodyNesting, "an open division per chain entry");
constexpr int32_t kMaxBorderEighths = 96;
constexpr int32_t kMaxBorderSpace = 31;

bool NameIs(const pugi::xml_node& node, const char* name) { return node && std::strcmp(node.name(), name) == 0; }

bool InFlow(const pugi::xml_node& node) { return NameIs(node, "w:p") || NameIs(node, "w:tbl"); }


// The chain of the paragraph or table before (after) an element, skipping
// what lies between (bookmarks, block controls), a bounded number of them.
void NeighbourChain(DocxDocument* d, pugi::xml_node node, bool before, DocxDivChain* chain) {
  chain->count = 0;
  for (int32_t steps = 0; node && steps < 4096; ++steps) {
    node = before ? node.previous_sibling() : node.next_sibling();
    if (!node || InFlow(node)) break;
  }
  if (!InFlow(node)) return;
  if (const int32_t id = DocxTable_DivisionOf(node.internal_object()))
    DocxWebSettings_CollectDivChain(d, chain, id, nullptr, nullptr, 0);
}

DocxOpenDivision* FindOpen(DocxDocument* d, int32_t id) {
  DocxOpenDivisions& open = d->openDivisions;
  for (int32_t i = 0; i < open.count; ++i)
    if (open.entries[i].id == id) return &open.entries[i];
  return nullptr;
}

// The page's first element goes on from the page before.
bool ContinuesFromBefore(const DocxDocument* d, const pugi::xml_node& element) {
  const DocxPageState& page = d->resumeState;
  if (NameIs(element, "w:p")) return page.firstLine > 1;
  return page.firstRow > 0 || page.firstSplit;
}

// The boxes of the divisions an element ends (the next paragraph or table
// is not in them), outermost first, closing at bottom. With stacked
// bottoms (a paragraph's), an inner box closes first and the one round it
// below the inner one's bottom margin, as their tops begin.
int DrawEnded(DocxDocument* d, DocxNode element, double bottom, bool stacked) {
  if (!d->pageEngine || !d->reader.divs) return VK_SUCCESS;
  const int32_t id = DocxTable_DivisionOf(element);
  DocxDivChain chain{}, after{};
  if (id == 0 || !DocxWebSettings_CollectDivChain(d, &chain, id, nullptr, nullptr, 0)) return VK_SUCCESS;
  NeighbourChain(d, pugi::xml_node(element), false, &after);
  double bottoms[kDocxMaxOpenDivisions];
  double below = bottom;
  for (int32_t i = chain.count - 1; i >= 0; --i) {
    bottoms[i] = below;
    if (!stacked || DocxDivisions_Holds(after, chain.ids[i])) continue;
    if (const DocxWebDiv* div = DocxWebSettings_FindDiv(d, chain.ids[i])) below = DocxDivisions_Bounded(below + div->marginBottom);
  }
  const DocxSectionProps* s = d->currentSection;
  const double left = DocxSection_LeftMargin(d, s) + d->columnOffsetX;
  const double right = left + (s ? DocxFlow_ColumnWidth(s, d->currentColumn) : 0);
  const double dpi = d->resolution > 0 ? d->resolution : kDocxLayoutDpi;
  double leftSum = 0, rightSum = 0;
  int status = VK_SUCCESS;
  // Outermost first: an inner box is drawn over the one round it.
  for (int32_t i = 0; i < chain.count && status == VK_SUCCESS; ++i) {
    const DocxWebDiv* div = DocxWebSettings_FindDiv(d, chain.ids[i]);
    if (!div) continue;
    leftSum = DocxDivisions_Bounded(leftSum + div->marginLeft);
    rightSum = DocxDivisions_Bounded(rightSum + div->marginRight);
    const DocxOpenDivision* open = FindOpen(d, chain.ids[i]);
    if (!open || DocxDivisions_Holds(after, chain.ids[i])) continue;
    DocxBorderBox box;
    std::memset(&box, 0, sizeof box);
    box.sides[0] = div->borderTop;
    box.sides[1] = div->borderBottom;
    box.sides[2] = div->borderLeft;
    box.sides[3] = div->borderRight;
    if (!box.sides[0].present && !box.sides[1].present && !box.sides[2].present && !box.sides[3].present) continue;
    // Widths and spaces as Word takes them: at most 12 and 31 points.
    for (DocxBorderSide& side : box.sides) {
      side.size = std::max(0, std::min(side.size, kMaxBorderEighths));
      side.space = std::max(0, std::min(side.space, kMaxBorderSpace));
    }
    // The box closes here: begun on a page before, it has no top on this
    // page, its sides run from the body's top and its bottom is drawn.
    if (open->begunBefore) box.sides[0].present = 0;
    else box.spaceAbove = box.sides[0].present ? box.sides[0].space * dpi / 72.0 : 0;
    status = DocxParagraphBorders_DrawBox(d, &box, left + leftSum, right - rightSum, open->y, bottoms[i], 0);
  }
  return status;
}

}  // namespace docx_table_divisions_detail

bool DocxDivisions_Holds(const DocxDivChain& chain, int32_t id) {
  for (int32_t i = 0; i < chain.count; ++i)
    if (chain.ids[i] == id) return true;
  return false;
}

double DocxDivisions_Bounded(double margin) {
  return std::isfinite(margin) ? std::max(-1e5, std::min(1e5, margin)) : 0.0;
}

void DocxDivisions_NeighbourChain(DocxDocument* document, DocxNode element, int32_t before, DocxDivChain* chain) {
  if (!chain) return;
  chain->count = 0;
  if (!document || !element || !document->reader.divs) return;
  docx_table_divisions_detail::NeighbourChain(document, pugi::xml_node(element), before != 0, chain);
}

void DocxDivisions_BeginBelowTop(DocxDocument* document, DocxNode paragraph) {
  using namespace docx_table_divisions_detail;
  if (!document || !paragraph || !document->rendering || !document->reader.divs) return;
  const int32_t id = DocxTable_DivisionOf(paragraph);
  DocxDivChain chain{}, before{};
  if (id == 0 || !DocxWebSettings_CollectDivChain(document, &chain, id, nullptr, nullptr, 0)) return;
  NeighbourChain(document, pugi::xml_node(paragraph), true, &before);
  // As a table's: each box begins below its own top margin, an inner one
  // below those of the divisions round it too.
  double y = document->y - document->para.divTopSum;
  for (int32_t i = 0; i < chain.count; ++i) {
    if (DocxDivisions_Holds(before, chain.ids[i])) continue;
    if (const DocxWebDiv* div = DocxWebSettings_FindDiv(document, chain.ids[i])) y = DocxDivisions_Bounded(y + div->marginTop);
    if (DocxOpenDivision* open = FindOpen(document, chain.ids[i]))
      if (!open->begunBefore) open->y = y;
  }
}

int32_t DocxTable_DivisionOf(DocxNode element) {
  using namespace docx_table_divisions_detail;
  const pugi::xml_node node(element);
  if (NameIs(node, "w:tbl")) return DocxTable_FirstRowDivId(element);
  if (!NameIs(node, "w:p")) return 0;
  const pugi::xml_attribute v = DocxXml_Val(node.child("w:pPr").child("w:divId"));
  return v ? DocxRead_Int(v.value()) : 0;
}

void DocxTable_EnterDivisions(DocxDocument* d, DocxNode table, DocxTableLayout* layout) {
  using namespace docx_table_divisions_detail;
  if (!d || !table || !layout) return;
  const int32_t id = DocxTable_FirstRowDivId(table);
  if (id == 0 || !d->reader.divs) return;
  DocxDivChain chain{}, before{};
  double left = 0, right = 0;
  if (!DocxWebSettings_CollectDivChain(d, &chain, id, &left, &right, 0)) return;
  // Read from the document alone, so that a render of any page finds what
  // the pagination did.
  NeighbourChain(d, pugi::xml_node(table), true, &before);
  for (int32_t i = 0; i < chain.count; ++i) {
    if (DocxDivisions_Holds(before, chain.ids[i])) continue;
    const DocxWebDiv* div = DocxWebSettings_FindDiv(d, chain.ids[i]);
    if (div && div->marginTop > 0 && div->marginTop < 1e5) d->y += div->marginTop;
    // A division's box begins below its own top margin.
    if (DocxOpenDivision* open = d->rendering ? FindOpen(d, chain.ids[i]) : nullptr)
      if (!open->begunBefore) open->y = d->y;
  }
  layout->divMarginLeft = DocxDivisions_Bounded(left);
  layout->divMarginRight = DocxDivisions_Bounded(right);
}

void DocxTable_NoteDivisions(DocxDocument* d, DocxNode element, int32_t index) {
  using namespace docx_table_divisions_detail;
  if (!d || !element || !d->rendering) return;
  DocxOpenDivisions& open = d->openDivisions;
  const pugi::xml_node node(element);
  const bool pageStart = index == d->resumeState.firstElement;
  if (pageStart) open.count = 0;
  if (!d->reader.divs || !InFlow(node)) return;
  DocxDivChain chain{};
  if (const int32_t id = DocxTable_DivisionOf(element)) DocxWebSettings_CollectDivChain(d, &chain, id, nullptr, nullptr, 0);
  // Divisions left behind close; a later element in one begins it again.
  int32_t kept = 0;
  for (int32_t i = 0; i < open.count; ++i)
    if (DocxDivisions_Holds(chain, open.entries[i].id)) open.entries[kept++] = open.entries[i];
  open.count = kept;
  DocxDivChain earlier{};
  if (pageStart) NeighbourChain(d, node, true, &earlier);
  const bool goesOn = pageStart && ContinuesFromBefore(d, node);
  for (int32_t i = 0; i < chain.count && open.count < kDocxMaxOpenDivisions; ++i) {
    if (FindOpen(d, chain.ids[i])) continue;
    const bool before = goesOn || DocxDivisions_Holds(earlier, chain.ids[i]);
    open.entries[open.count++] = {chain.ids[i], before ? 1 : 0, before ? d->headerBlockHeight : d->y};
  }
}

int DocxTable_DrawEndedDivisions(DocxDocument* d, DocxNode table) {
  if (!d || !table || !d->rendering) return VK_SUCCESS;
  return docx_table_divisions_detail::DrawEnded(d, table, d->y, false);
}

int DocxDivisions_DrawEndedByParagraph(DocxDocument* d, DocxNode paragraph, double bottom) {
  if (!d || !paragraph || !d->rendering || !std::isfinite(bottom)) return VK_SUCCESS;
  return docx_table_divisions_detail::DrawEnded(d, paragraph, bottom, true);
}
