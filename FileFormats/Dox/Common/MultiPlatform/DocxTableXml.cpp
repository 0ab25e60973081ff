// Walkers over the rows and cells of a w:tbl: rows inside block content
// controls, cells inside cell-level ones, merges by grid position.
#include <pugixml.hpp>

#include <cstring>

#include "DocxRead.h"
#include "DocxTableLayout.h"
#include "DocxValueTables.h"
#include "DocxXml.h"
#include "vkstatus.h"

namespace docx_table_xml_detail {

// Answers a table layout's questions about the row and cell nodes of the XML tree, working on the
// tree directly and keeping no state between calls. Rows and cells may sit inside nested w:sdt
// controls, so the counting and collecting functions recurse into these up to
// kDocxMaxSdtRowNesting. Vertical merges go from a cell to its row, on to the following row, and
// then to the cell starting at the same grid column, found by adding up spans. Missing elements
// come through as null nodes, which pugixml lets the code query without checks.
bool Is(const pugi::xml_node& node, const char* name) { return node && std::strcmp(node.name(), name) == 0; }

int32_t SpanOf(const pugi::xml_node& cell) {
  const pugi::xml_attribute v = DocxXml_Val(cell.child("w:tcPr").child("w:gridSpan"));
  // Read as 64 bits so that an oversized value is clamped before it is narrowed. A missing
  // w:gridSpan, or a null cell, counts as one column.
  const int64_t span = v ? DocxRead_Int64(v.value()) : 1;
  // Spans from the file: at least 1, at most the grid.
  return span < 1 ? 1 : span > kDocxMaxGridColumns ? kDocxMaxGridColumns : static_cast<int32_t>(span);
}

// The cell taken at a w:sdt position: the last w:tc of its content.
pugi::xml_node CellOfSdt(const pugi::xml_node& sdt) {
  pugi::xml_node last;
  for (pugi::xml_node c = sdt.child("w:sdtContent").first_child(); c; c = c.next_sibling())
    if (Is(c, "w:tc")) last = c;
  return last;
}

// Climbs from the node itself, so callers may pass the row or anything inside it. In a nested
// table the innermost row wins.
pugi::xml_node RowOf(pugi::xml_node node) {
  for (int32_t guard = 0; node && guard < 4096; ++guard, node = node.parent())
    if (Is(node, "w:tr")) return node;
  return pugi::xml_node();
}

int32_t CountSdtRowsAt(const pugi::xml_node& sdt, int32_t depth) {
  // CollectSdtRows stops at the same depth, so a count made here matches what it can collect.
  if (depth >= kDocxMaxSdtRowNesting) return 0;
  const pugi::xml_node content = sdt.child("w:sdtContent");
  int32_t count = 0;
  for (pugi::xml_node c = content.first_child(); c; c = c.next_sibling()) {
    if (Is(c, "w:tr")) ++count;
    else if (Is(c, "w:sdt")) count += CountSdtRowsAt(c, depth + 1);
  }
  return count;
}

// The order is not document order: content holding row A, a control with row B, then row C gives
// A, C, B.
void CollectSdtRows(const pugi::xml_node& sdt, DocxNode* rows, int32_t capacity, int32_t* count, int32_t depth) {
  if (depth >= kDocxMaxSdtRowNesting) return;
  const pugi::xml_node content = sdt.child("w:sdtContent");
  // The tag's own rows first, then those of tags inside it.
  for (pugi::xml_node c = content.child("w:tr"); c && *count < capacity; c = c.next_sibling("w:tr"))
    rows[(*count)++] = c.internal_object();
  for (pugi::xml_node c = content.child("w:sdt"); c && *count < capacity; c = c.next_sibling("w:sdt"))
    CollectSdtRows(c, rows, capacity, count, depth + 1);
}

// Takes cells in document order, and every w:tc of a control. A control holding two cells
// therefore adds two entries here but counts as one in DocxTable_CountCells.
void CollectCellsAt(const pugi::xml_node& parent, DocxNode* cells, int32_t capacity, int32_t* count, int32_t depth) {
  for (pugi::xml_node c = parent.first_child(); c && *count < capacity; c = c.next_sibling()) {
    if (Is(c, "w:tc")) cells[(*count)++] = c.internal_object();
    else if (Is(c, "w:sdt") && depth < kDocxMaxSdtRowNesting) CollectCellsAt(c.child("w:sdtContent"), cells, capacity, count, depth + 1);
  }
}

}  // namespace docx_table_xml_detail

int DocxTable_ApplyCellTagRunProps(DocxDocument* document, DocxNode cell, DocxRunProps* run) {
  using namespace docx_table_xml_detail;
  if (!document || !run) return VK_ERR_INVALID_PARAMETER;
  pugi::xml_node tags[kDocxMaxSdtRowNesting];
  int32_t count = 0;
  pugi::xml_node node = pugi::xml_node(cell).parent();
  // tc -> sdtContent -> sdt, as deep as rows and cells may nest tags.
  while (count < kDocxMaxSdtRowNesting && Is(node, "w:sdtContent") && Is(node.parent(), "w:sdt")) {
    // Tags are stored innermost first; the loop bound also keeps the index inside the array.
    tags[count++] = node.parent();
    node = node.parent().parent();
  }
  // Outermost tag first, all into the same run record, so that an inner tag's properties are read
  // over those of the tags around it.
  for (int32_t i = count - 1; i >= 0; --i) {
    for (pugi::xml_node rPr = tags[i].child("w:sdtPr").child("w:rPr"); rPr; rPr = rPr.next_sibling("w:rPr")) {
      const int status = DocxParser_ParseRunProps(document, rPr.first_child().internal_object(), run, 0, nullptr);
      // Only this status stops the work; other results are passed over and the remaining tags
      // still apply.
      if (status == -100) return status;
    }
  }
  return VK_SUCCESS;
}

DocxNode DocxTable_NextRow(DocxNode row) {
  using namespace docx_table_xml_detail;
  for (pugi::xml_node s = pugi::xml_node(row).next_sibling(); s; s = s.next_sibling()) {
    if (Is(s, "w:tr")) return s.internal_object();
    // A control without w:sdtContent is skipped; one that has it ends the search with its first
    // direct w:tr.
    if (Is(s, "w:sdt") && s.child("w:sdtContent")) return s.child("w:sdtContent").child("w:tr").internal_object();
  }
  return nullptr;
}

DocxNode DocxTable_NextRowOfTable(DocxNode row) {
  using namespace docx_table_xml_detail;
  const pugi::xml_node node(row);
  const pugi::xml_node parent = node.parent();
  if (Is(parent, "w:tbl")) return DocxTable_NextRow(row);
  if (!Is(parent, "w:sdtContent")) return nullptr;
  // Inside a control its later direct rows come first; after the last one the search goes on among
  // the siblings following the control.
  if (const pugi::xml_node next = node.next_sibling("w:tr")) return next.internal_object();
  pugi::xml_node up = parent.parent();
  for (int32_t guard = 0; up && !Is(up, "w:sdt") && guard < 4096; ++guard) up = up.parent();
  return up ? DocxTable_NextRow(up.internal_object()) : nullptr;
}

DocxNode DocxTable_CellBelow(DocxNode inRow, int32_t gridColumn) {
  using namespace docx_table_xml_detail;
  const pugi::xml_node row = RowOf(pugi::xml_node(inRow));
  if (!row) return nullptr;
  const pugi::xml_node next(DocxTable_NextRowOfTable(row.internal_object()));
  int64_t column = 0;
  // Only a cell starting exactly at gridColumn matches. With spans 2 and 1 below, column 2 finds
  // the second cell, while column 1 steps from 0 to 2 and gives null.
  for (pugi::xml_node c = next.first_child(); c && column <= gridColumn; c = c.next_sibling()) {
    pugi::xml_node cell;
    if (Is(c, "w:tc")) cell = c;
    else if (Is(c, "w:sdt")) cell = CellOfSdt(c);
    else continue;
    if (column == gridColumn && Is(cell, "w:tc")) return cell.internal_object();
    // A control without any w:tc still takes up one column.
    column += cell ? SpanOf(cell) : 1;
  }
  return nullptr;
}

// Only ever clears vMerged, leaving it untouched when the cell below continues the merge. A null
// row or no following row ends it.
void DocxTable_ContinuesVMerge(DocxNode inRow, DocxTableFormat* format, int32_t gridColumn) {
  using namespace docx_table_xml_detail;
  if (!format) return;
  const pugi::xml_node row = RowOf(pugi::xml_node(inRow));
  const pugi::xml_node next(row ? DocxTable_NextRowOfTable(row.internal_object()) : nullptr);
  if (!next) {
    format->vMerged = 0;
    return;
  }
  const pugi::xml_node below(DocxTable_CellBelow(inRow, gridColumn));
  if (!below) {
    // A spanning cell covers the column: the merge ends; a shorter row keeps it.
    int64_t columns = 0;
    for (pugi::xml_node c = next.first_child(); c; c = c.next_sibling())
      if (Is(c, "w:tc")) columns += SpanOf(c);
      else if (Is(c, "w:sdt")) columns += 1;
    // A row below 3 columns wide ends a merge at column 1, since 3 > 1; one 2 columns wide leaves
    // a merge at column 2 as it was.
    if (columns > gridColumn) format->vMerged = 0;
    return;
  }
  const pugi::xml_node tcPr = below.child("w:tcPr");
  const pugi::xml_node merge = tcPr.child("w:vMerge");
  if (!tcPr || !merge) {
    format->vMerged = 0;
    return;
  }
  // A w:vMerge without a value continues the merge; one parsed as 1 begins a new one, so the merge
  // above ends.
  if (const pugi::xml_attribute v = DocxXml_Val(merge))
    if (DocxParser_ParseVMerge(v) == 1) format->vMerged = 0;
}

// The result includes the starting cell, so it is at least 1, even when no row is found. With
// cellIndex 0 and cells A, B and C merged, D plain, B and C are added and D stops the count at 3.
int32_t DocxTable_CountHMergedCells(DocxNode inRow, int32_t cellIndex) {
  using namespace docx_table_xml_detail;
  const pugi::xml_node row = RowOf(pugi::xml_node(inRow));
  int32_t position = 0, count = 1;
  for (pugi::xml_node c = row.first_child(); c; c = c.next_sibling()) {
    pugi::xml_node cell;
    if (Is(c, "w:tc")) cell = c;
    else if (Is(c, "w:sdt")) cell = CellOfSdt(c);
    else continue;
    // Controls and cells each take one position here, the same numbering DocxTable_CountCells
    // uses.
    if (position++ <= cellIndex) continue;
    const pugi::xml_node merge = cell.child("w:tcPr").child("w:hMerge");
    if (!merge) break;
    const pugi::xml_attribute v = DocxXml_Val(merge);
    if (v && DocxParser_ParseVMerge(v) == 1) break;
    ++count;
  }
  return count;
}

int32_t DocxTable_CountCells(DocxNode firstChild) {
  int32_t count = 0;
  for (pugi::xml_node c(firstChild); c; c = c.next_sibling())
    if (docx_table_xml_detail::Is(c, "w:tc") || docx_table_xml_detail::Is(c, "w:sdt")) ++count;
  return count;
}

int32_t DocxTable_CountSdtRows(DocxNode sdt) { return docx_table_xml_detail::CountSdtRowsAt(pugi::xml_node(sdt), 0); }

int32_t DocxTable_CountRows(DocxNode firstChild, int32_t firstIndex, int32_t endIndex) {
  using namespace docx_table_xml_detail;
  if (firstIndex >= endIndex) return 0;
  int32_t count = 0, index = 0;
  // firstChild stands at firstIndex, and each sibling uses up one index, whether a row or not.
  // Indexes 3 to 5 visit two siblings, and a control among them adds all its rows for its single
  // index.
  for (pugi::xml_node c(firstChild); c && index < endIndex - firstIndex; c = c.next_sibling(), ++index) {
    if (Is(c, "w:tr")) ++count;
    else if (Is(c, "w:sdt")) count += CountSdtRowsAt(c, 0);
  }
  return count;
}

int32_t DocxTable_CollectRows(DocxNode table, DocxNode* rows, int32_t capacity) {
  using namespace docx_table_xml_detail;
  int32_t count = 0;
  // A full array ends the walk early, so the result never exceeds capacity and does not tell
  // whether rows were left out.
  for (pugi::xml_node c = pugi::xml_node(table).first_child(); c && count < capacity; c = c.next_sibling()) {
    if (Is(c, "w:tr")) rows[count++] = c.internal_object();
    else if (Is(c, "w:sdt")) CollectSdtRows(c, rows, capacity, &count, 0);
  }
  return count;
}

int32_t DocxTable_CollectCells(DocxNode row, DocxNode* cells, int32_t capacity) {
  int32_t count = 0;
  docx_table_xml_detail::CollectCellsAt(pugi::xml_node(row), cells, capacity, &count, 0);
  return count;
}

int32_t DocxTable_FirstRowDivId(DocxNode table) {
  pugi::xml_node row = pugi::xml_node(table).child("w:tr");
  // Used only when the table has no direct row at all; a direct row wins even if a control stands
  // before it.
  if (!row) row = pugi::xml_node(table).child("w:sdt").child("w:sdtContent").child("w:tr");
  const pugi::xml_attribute v = DocxXml_Val(row.child("w:trPr").child("w:divId"));
  return v ? DocxRead_Int(v.value()) : 0;
}
