// Measure and draw passes over the rows of a table: row properties, the
// table style around each cell, cell widths from the grid, cell content
// through the paragraph layout in a column of the cell's width, row
// heights by their rule, vertical merges, shading, borders and text.
#include "DocxTableLayout.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "DocxFlow.h"
#include "DocxLayout.h"
#include "DocxRead.h"
#include "DocxSection.h"
#include "DocxStructs.h"
#include "DocxStyle.h"
#include "DocxText.h"
#include "DrawBorderSide.h"
#include "DrawObjects.h"
#include "DrawText.h"
#include "GraphicsTable.h"
#include "vkdrw.h"
#include "vkdrw_objects.h"
#include "vkstatus.h"

namespace docx_table_layout_detail {

constexpr int kCancelled = -100;
// Cell content is laid out without page breaks: a bottom no line reaches.
constexpr double kNoBottom = 1e12;

bool Is(const pugi::xml_node& node, const char* name) { return node && std::strcmp(node.name(), name) == 0; }

// The document's default paragraph and run records as a table found them
// (and the paragraph base a styled paragraph starts from); cells apply
// their style onto them and get these back after.
struct SavedDefaults {
  DocxParaProps* para = nullptr;
  DocxParaProps* base = nullptr;
  DocxRunProps* run = nullptr;
  DocxRunProps* baseRun = nullptr;
  DocxDocument* document = nullptr;
  explicit SavedDefaults(DocxDocument* d) : document(d) {
    para = static_cast<DocxParaProps*>(V_LocalAllocInit(2, sizeof(DocxParaProps), VK_SRC));
    base = para ? para + 1 : nullptr;
    run = static_cast<DocxRunProps*>(V_LocalAllocInit(2, sizeof(DocxRunProps), VK_SRC));
    baseRun = run ? run + 1 : nullptr;
    if (ok()) {
      DocxParaProps::CopyFrom(para, d->defaultPara);
      DocxParaProps::CopyFrom(base, d->basePara);
      DocxRunProps::CopyFrom(run, d->defaultRun, 1);
      if (d->baseRun) DocxRunProps::CopyFrom(baseRun, d->baseRun, 1);
    }
  }
  SavedDefaults(const SavedDefaults&) = delete;
  SavedDefaults& operator=(const SavedDefaults&) = delete;
  bool ok() const { return para && run && document->defaultPara && document->basePara && document->defaultRun; }
  void Restore() const {
    if (!ok()) return;
    DocxParaProps::CopyFrom(document->defaultPara, para);
    DocxParaProps::CopyFrom(document->basePara, base);
    DocxRunProps::CopyFrom(document->defaultRun, run, 1);
    if (document->baseRun) DocxRunProps::CopyFrom(document->baseRun, baseRun, 1);
  }
  ~SavedDefaults() {
    Restore();
    V_LocalFree(para, VK_SRC);
    V_LocalFree(run, VK_SRC);
  }
};

// Everything a cell's layout changes on the document and gives back.
struct DocumentCursor {
  DocxSectionProps* section;
  double y, bodyBottom, columnOffsetX, spacingDebt;
  int32_t rendering, paginating, drawing, inTableCell, elementIndex, contextual;
  char previousStyle[kDocxNameCapacity];
  void Save(const DocxDocument* d) {
    section = d->currentSection;
    y = d->y;
    bodyBottom = d->bodyBottom;
    columnOffsetX = d->columnOffsetX;
    spacingDebt = d->spacingDebt;
    rendering = d->rendering;
    paginating = d->paginating;
    drawing = d->drawing;
    inTableCell = d->inTableCell;
    elementIndex = d->currentElementIndex;
    contextual = d->para.contextual;
    std::memcpy(previousStyle, d->para.previousStyleName, sizeof previousStyle);
  }
  void Restore(DocxDocument* d) const {
    d->currentSection = section;
    d->y = y;
    d->bodyBottom = bodyBottom;
    d->columnOffsetX = columnOffsetX;
    d->spacingDebt = spacingDebt;
    d->rendering = rendering;
    d->paginating = paginating;
    d->drawing = drawing;
    d->inTableCell = inTableCell;
    d->currentElementIndex = elementIndex;
    d->para.contextual = contextual;
    std::memcpy(d->para.previousStyleName, previousStyle, sizeof previousStyle);
  }
};

struct CellArea {
  double x, width;  // content column in page pixels
  double y;         // running content y
  int32_t draw;
  int32_t depth;
  DocxSectionProps* pageSection;
  double clipLeft, clipRight;  // the cell's edges: nested tables are cut there
};

int LayoutTableAt(DocxDocument* d, DocxTableLayout* layout, DocxTableFormat* format, DocxNode table, double y,
                  int32_t startRow, int32_t endRow);

// One paragraph of a cell in a column [x, x + width): the paragraph layout
// breaks and (drawing) draws its lines at the document's y.
int CellParagraph(DocxDocument* d, const pugi::xml_node& p, CellArea* area) {
  DocxSectionProps column;
  if (area->pageSection) std::memcpy(&column, area->pageSection, sizeof column);
  else std::memset(&column, 0, sizeof column);
  column.marginLeft = area->x;
  column.marginRight = column.pageWidth - area->x - (area->width > 1 ? area->width : 1);
  // The cell is the paragraph's one column: a table wider than the
  // section's column keeps its cells' widths (long labels stay whole).
  column.columnCount = 1;
  column.columnSeparator = 0;
  d->currentSection = &column;
  d->columnOffsetX = 0;
  d->y = area->y;
  d->bodyBottom = kNoBottom;
  d->rendering = area->draw;
  d->drawing = area->draw;
  // The page range checks of the paragraph layout concern body elements.
  d->currentElementIndex = INT32_MIN;
  DocxFlowContext flow;
  std::memset(&flow, 0, sizeof flow);
  flow.inTableCell = 1;
  DocxCellLineMarks* marks = d->cellLineMarks;
  const int32_t firstMark = marks ? marks->count : 0;
  // Each paragraph starts from the cell's defaults, as a body paragraph does:
  // the one before left its own (its tab stops were merged into the next's).
  DocxParaProps::CopyFrom(d->currentPara, d->defaultPara);
  DocxRunProps::CopyFrom(d->currentRun, d->defaultRun, 0);
  d->cellObjectPushed = 0;
  const int status = DocxText_LayoutParagraph(d, p.internal_object(), &flow);
  d->cellObjectPushed = 0;
  DocxFreeFlowContext(&flow);
  // The spacing after the paragraph's last line that a break there must
  // leave room for (none when contextual spacing joins the next paragraph).
  if (marks && status == VK_SUCCESS)
    DocxCellLineMarks_SetOwed(marks, firstMark,
                              DocxTable_ParagraphSpaceAfter(p.internal_object(), d->para.contextual ? 1 : 0,
                                                            d->para.previousStyleName, d->spacingDebt));
  area->y = d->y;
  d->currentSection = area->pageSection;
  return status;
}

int CellChildren(DocxDocument* d, DocxTableLayout* layout, const pugi::xml_node& parent, CellArea* area,
                 int32_t sdtDepth);

int CellChild(DocxDocument* d, DocxTableLayout* layout, const pugi::xml_node& child, CellArea* area,
              int32_t sdtDepth) {
  if (Is(child, "w:p")) return CellParagraph(d, child, area);
  if (Is(child, "w:sdt")) {
    if (sdtDepth >= kDocxMaxSdtRowNesting) return VK_SUCCESS;
    return CellChildren(d, layout, child.child("w:sdtContent"), area, sdtDepth + 1);
  }
  if (Is(child, "w:tbl")) {
    // Deeper tables are left out: the depth of the stack stays bounded.
    if (area->depth + 1 >= kDocxMaxTableNesting) return VK_SUCCESS;
    DocxTableLayout* nested = static_cast<DocxTableLayout*>(V_LocalAllocInit(1, sizeof(DocxTableLayout), VK_SRC));
    DocxTableFormat* format = static_cast<DocxTableFormat*>(V_LocalAlloc(1, sizeof(DocxTableFormat), VK_SRC));
    if (!nested || !format) {
      V_LocalFree(nested, VK_SRC);
      V_LocalFree(format, VK_SRC);
      return VK_ERR_NO_MEMORY;
    }
    DocxTableProps_Init(format);
    nested->nested = 1;
    nested->depth = area->depth + 1;
    nested->cellWidth = area->width;
    nested->x = area->x;
    d->y = area->y;
    DocxCellLineMarks* marks = d->cellLineMarks;
    d->cellLineMarks = nullptr;
    int status = LayoutTableAt(d, nested, format, child.internal_object(), area->y, 0, -1);
    d->cellLineMarks = marks;
    // The rows of a table in a cell are where the cell may break.
    for (int32_t r = 0; marks && status == VK_SUCCESS && r < nested->rowCount; ++r)
      DocxCellLineMarks_Add(marks, area->y + nested->rows[r].rowY - nested->y + nested->rows[r].height, 0, 0, 0);
    if (status == VK_SUCCESS && area->draw && d->pageEngine) {
      nested->measuring = 0;
      // A nested table wider than its cell is cut at the cell's edges.
      vkdrw::Engine* engine = d->pageEngine;
      const uint64_t state = area->clipRight > area->clipLeft ? engine->SaveState() : 0;
      if (state) {
        const double top = d->cellShowWindow ? d->cellShowTop : 0;
        const double bottom = d->cellShowWindow ? d->cellShowBottom : 1e6;
        const vkdrw::RectD clip{area->clipLeft, top, area->clipRight - area->clipLeft, bottom - top};
        engine->SetClipRect(&clip, 1);
      }
      status = LayoutTableAt(d, nested, format, child.internal_object(), area->y, 0, -1);
      if (state) engine->RestoreState(state);
    }
    area->y += nested->height;
    if (status == VK_SUCCESS) layout->lastParagraphBidi = nested->lastParagraphBidi;
    DocxTableLayout_FreeRows(nested);
    DocxTableProps_FreeBuffer(format);
    V_LocalFree(nested, VK_SRC);
    V_LocalFree(format, VK_SRC);
    return status;
  }
  return VK_SUCCESS;
}

int CellChildren(DocxDocument* d, DocxTableLayout* layout, const pugi::xml_node& parent, CellArea* area,
                 int32_t sdtDepth) {
  for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling()) {
    // The empty paragraph that must end a cell after a nested table takes no room.
    if (sdtDepth == 0 && Is(child, "w:p") && !child.next_sibling() && Is(child.previous_sibling(), "w:tbl") &&
        !child.child("w:r"))
      continue;
    const int status = CellChild(d, layout, child, area, sdtDepth);
    if (status != VK_SUCCESS) return status;
  }
  return VK_SUCCESS;
}

// The content of a cell laid out (or drawn) from y in the column; its height.
int CellContent(DocxDocument* d, DocxTableLayout* layout, const pugi::xml_node& cell, double x, double width,
                double y, int32_t draw, double* height, double clipLeft = 0, double clipRight = 0) {
  DocumentCursor saved;
  saved.Save(d);
  d->inTableCell = 1;
  d->spacingDebt = 0;
  d->para.contextual = 0;
  d->para.previousStyleName[0] = 0;
  CellArea area{x, width, y, draw, layout->depth, saved.section, clipLeft, clipRight};
  // A nested table's cells keep their own objects; the enclosing cell gets
  // their rows' heights.
  const double outerTop = d->cellContentTop, outerBottom = d->cellObjectBottom;
  d->cellContentTop = y;
  d->cellObjectBottom = -kNoBottom;
  const int status = CellChildren(d, layout, cell, &area, 0);
  // The cell grows round the wrapping objects anchored in it.
  *height = (d->cellObjectBottom > area.y ? d->cellObjectBottom : area.y) - y;
  d->cellContentTop = outerTop;
  d->cellObjectBottom = outerBottom;
  saved.Restore(d);
  return status;
}

// The section the table's page uses (the body's, never a cell's column).
const DocxSectionProps* PageSection(const DocxDocument* d) { return d->currentSection; }

// The text's width, a column's in a multi-column section.
double TextWidth(const DocxDocument* d) {
  const DocxSectionProps* s = PageSection(d);
  return s ? DocxFlow_ColumnWidth(s, d->currentColumn) : 0;
}

// The table style's own paragraph and run properties onto the defaults.
int ApplyStyleText(DocxDocument* d, const char* styleId) {
  if (!styleId || !*styleId || std::strcmp(styleId, "noStyle") == 0) return VK_SUCCESS;
  const DocxStyleEntry* chain[kDocxMaxTableStyleVisits];
  int32_t count = 0;
  for (const DocxStyleEntry* s = DocxStyle_Find(d, styleId); s && count < kDocxMaxTableStyleVisits;
       s = s->basedOn[0] ? DocxStyle_Find(d, s->basedOn) : nullptr) {
    bool seen = false;
    for (int32_t i = 0; i < count && !seen; ++i) seen = chain[i] == s;
    if (seen) break;
    chain[count++] = s;
  }
  // A paragraph of its own style starts from the base below that style:
  // the table style lies under paragraph styles, so it joins the base too.
  for (int32_t i = count - 1; i >= 0; --i) {
    if (chain[i]->paraProps &&
        (DocxParser_ParseParaProps(d, chain[i]->paraProps, d->defaultPara, nullptr, 1, 0) == kCancelled ||
         (d->basePara && DocxParser_ParseParaProps(d, chain[i]->paraProps, d->basePara, nullptr, 1, 0) == kCancelled)))
      return kCancelled;
    if (chain[i]->runProps &&
        (DocxParser_ParseRunProps(d, chain[i]->runProps, d->defaultRun, 1, nullptr) == kCancelled ||
         (d->baseRun && DocxParser_ParseRunProps(d, chain[i]->runProps, d->baseRun, 1, nullptr) == kCancelled)))
      return kCancelled;
  }
  return VK_SUCCESS;
}

// The default styles (Normal) go onto the cell's default sets again, above
// the table style: a paragraph without a style of its own keeps what they set.
int ApplyDefaultStylesAgain(DocxDocument* d, DocxTableLayout* layout) {
  const int32_t capacity = static_cast<int32_t>(sizeof layout->defaultStyles / sizeof layout->defaultStyles[0]);
  if (!layout->defaultStylesFound) {
    layout->defaultStylesFound = 1;
    layout->defaultStyleCount = 0;
    for (const DocxStyleEntry* entry = d->firstStyle; entry && layout->defaultStyleCount < capacity; entry = entry->next)
      if (entry->isDefault) layout->defaultStyles[layout->defaultStyleCount++] = entry;
  }
  for (int32_t i = 0; i < layout->defaultStyleCount && i < capacity; ++i) {
    const DocxStyleEntry* entry = layout->defaultStyles[i];
    if (entry->paraProps &&
        DocxParser_ParseParaProps(d, entry->paraProps, d->defaultPara, nullptr, 1, 0) == kCancelled)
      return kCancelled;
    if (entry->runProps && DocxParser_ParseRunProps(d, entry->runProps, d->defaultRun, 1, nullptr) == kCancelled)
      return kCancelled;
  }
  return VK_SUCCESS;
}

int32_t Clamp(int64_t v, int32_t low, int32_t high) { return v < low ? low : v > high ? high : static_cast<int32_t>(v); }

double GridOffset(const DocxTableFormat* format, int32_t column) {
  double x = 0;
  for (int32_t i = 0; i < column && i < format->gridColumnCount && i < kDocxMaxGridColumns; ++i)
    x += format->gridWidths[i];
  return x;
}

}  // namespace docx_table_layout_detail

namespace docx_table_layout_detail {

// The table part the cell reads: the row's copy, the style's conditional
// formats for the cell's position, then its own w:tcPr.
int PrepareCell(DocxDocument* d, DocxTableLayout* layout, const DocxTableFormat* rowFormat, int32_t r, int32_t j,
                const pugi::xml_node& cell, DocxTableFormat* out) {
  std::memcpy(out, rowFormat, sizeof *out);
  DocxDocument_ReadCellCnfStyle(d, out, cell.internal_object());
  int status = ApplyStyleText(d, rowFormat->styleName);
  if (status == VK_SUCCESS) status = DocxDocument_ApplyTableStyleToCell(d, layout, out, r, j);
  if (status == VK_SUCCESS) status = ApplyDefaultStylesAgain(d, layout);
  if (status == VK_SUCCESS) status = DocxTable_ApplyCellTagRunProps(d, cell.internal_object(), d->defaultRun);
  if (status != VK_SUCCESS) return status;
  out->cellMargins = out->defaultCellMargins;
  const pugi::xml_node tcPr = cell.child("w:tcPr");
  status = DocxDocument_ReadCellProps(d, tcPr.first_child().internal_object(), out, 0);
  return status == kCancelled ? status : VK_SUCCESS;
}

void SetPositionFlags(DocxTableRowLayout* row, DocxTableCellLayout* cells, int32_t count) {
  for (int32_t j = 0; j < count; ++j) {
    DocxTableCellLayout& c = cells[j];
    c.oddColumn = j & 1;
    c.evenColumn = !(j & 1);
    c.firstColumn = j == 0;
    c.lastColumn = j == count - 1;
    c.rowOddBand = row->oddBand;
    c.rowEvenBand = row->evenBand;
    c.rowFirst = row->firstRow;
    c.rowLast = row->lastRow;
    c.nwCell = row->firstRow && c.firstColumn;
    c.neCell = row->firstRow && c.lastColumn;
    c.swCell = row->lastRow && c.firstColumn;
    c.seCell = row->lastRow && c.lastColumn;
  }
}

struct MergeColumns {
  int32_t row[kDocxMaxGridColumns];
  int32_t cell[kDocxMaxGridColumns];
};

void CloseMerge(DocxDocument* d, DocxTableLayout* layout, MergeColumns* merges, int32_t column, int32_t endRow) {
  const int32_t startRow = merges->row[column];
  merges->row[column] = -1;
  if (startRow < 0 || startRow > endRow || endRow >= layout->rowCount) return;
  DocxTableRowLayout& first = layout->rows[startRow];
  const int32_t index = merges->cell[column];
  if (index < 0 || index >= first.cellCount || !first.cells) return;
  DocxTableCellLayout& start = first.cells[index];
  start.mergeEndRow = endRow;
  // What this merge needs the end row to add, against that row without what
  // other merges ending there added: the row adds the most any of them needs.
  DocxTableRowLayout& last = layout->rows[endRow];
  double sum = 0;
  for (int32_t r = startRow; r < endRow; ++r) sum += layout->rows[r].height;
  sum += last.height - last.mergeGrowth;
  start.mergeGrowth = start.contentBottom > sum ? start.contentBottom - sum : 0;
  if (start.mergeGrowth > last.mergeGrowth)
    DocxTableSplit_ChangeMergeGrowth(layout, endRow, start.mergeGrowth - last.mergeGrowth);
  sum += last.mergeGrowth;
  start.mergedHeight = sum > start.contentBottom ? sum : start.contentBottom;
  if (endRow > startRow) start.borders.sides[kDocxSideBottom].set = 0;
  (void)d;
}

int MeasureRow(DocxDocument* d, DocxTableLayout* layout, DocxTableFormat* format, int32_t r, DocxNode* cellNodes,
               MergeColumns* merges) {
  DocxTableRowLayout& row = layout->rows[r];
  const pugi::xml_node tr(row.rowNode);
  DocxTableFormat rowFormat;
  std::memcpy(&rowFormat, format, sizeof rowFormat);
  int status = DocxDocument_ReadRowProps(d, tr.child("w:trPr").first_child().internal_object(), &rowFormat);
  if (status != VK_SUCCESS) return status;
  row.measured = 1;
  row.deleted = rowFormat.rowDeleted;
  row.hidden = rowFormat.rowHidden;
  row.headerRow = rowFormat.headerRow;
  row.cantSplit = rowFormat.cantSplit;
  row.gridBefore = Clamp(rowFormat.gridBefore, 0, kDocxMaxGridColumns);
  row.gridAfter = Clamp(rowFormat.gridAfter, 0, kDocxMaxGridColumns);
  row.cnfStyle = rowFormat.rowCnf;
  row.builderHeight = rowFormat.rowHeight;
  row.builderHeightRule = rowFormat.rowHeightRule;
  row.rowOffset = d->alignTablesRowByRow ? 0 : rowFormat.widthBefore;
  row.height = row.mergeGrowth = 0;
  row.maxBottomMargin = row.maxTopMargin = row.topBorder = row.bottomBorder = 0;
  if (row.deleted) return VK_SUCCESS;
  const int32_t count = DocxTable_CollectCells(row.rowNode, cellNodes, kDocxMaxRowCells);
  for (int32_t j = 0; j < row.cellCount && row.cells; ++j) DocxCellLineMarks_Free(&row.cells[j].marks);
  V_LocalFree(row.cells, VK_SRC);
  row.cells = nullptr;
  row.cellCount = 0;
  if (count > 0) {
    row.cells = static_cast<DocxTableCellLayout*>(V_LocalAllocInit(count, sizeof(DocxTableCellLayout), VK_SRC));
    if (!row.cells) return VK_ERR_NO_MEMORY;
    row.cellCount = count;
  }
  SetPositionFlags(&row, row.cells, count);
  SavedDefaults defaults(d);
  if (!defaults.ok()) return VK_ERR_NO_MEMORY;
  DocxTableFormat cellFormat;
  int64_t cursor = row.gridBefore;
  double tallest = 0;
  int32_t lastCoveredColumn = -1;
  for (int32_t j = 0; j < count; ++j) {
    DocxTableCellLayout& cell = row.cells[j];
    const pugi::xml_node tc(cellNodes[j]);
    cell.cellNode = tc.internal_object();
    cell.mergeStartRow = cell.mergeEndRow = cell.mergeStartCell = -1;
    status = PrepareCell(d, layout, &rowFormat, r, j, tc, &cellFormat);
    if (status != VK_SUCCESS) return status;
    int32_t span = cellFormat.gridSpan > 0 ? cellFormat.gridSpan : 1;
    if (cellFormat.hMerged && cellFormat.gridSpan <= 0) {
      if (cellFormat.hMergeRestart) span = DocxTable_CountHMergedCells(tc.internal_object(), j);
      else cell.hMergedAway = 1;
    }
    if (cell.hMergedAway) span = 0;
    cell.gridStart = Clamp(cursor, 0, kDocxMaxGridColumns - 1);
    cell.gridSpan = span;
    double width = 0;
    for (int64_t c = cursor; c < cursor + span && c < kDocxMaxGridColumns && c < format->gridColumnCount; ++c)
      if (c >= 0) width += format->gridWidths[c];
    // Past the grid (or without one) a cell takes its own w:tcW.
    if (width == 0 && !cell.hMergedAway) width = cellFormat.cellWidth;
    cursor += span;
    if (cursor > kDocxMaxGridColumns) cursor = kDocxMaxGridColumns;
    cell.cellWidth = width;
    cell.margins = cellFormat.cellMargins;
    cell.verticalAlignment = cellFormat.verticalAlignment;
    cell.textDirection = cellFormat.textDirection;
    cell.shadingSet = cellFormat.shadingSet;
    cell.shadingFill = cellFormat.shadingFill;
    cell.shadingColor = cellFormat.shadingColor;
    cell.builderGridSpan = cellFormat.gridSpan;
    cell.builderVAlign = cellFormat.verticalAlignment;
    cell.builderMargins = cellFormat.cellMargins;
    DocxTableBorderSet table = format->tableBorders;
    DocxTable_ComposeCellBorders(&cell, &table, &cellFormat.cellBorders);
    if (cellFormat.bidiVisual) {
      const DocxTableBorder left = cell.borders.sides[kDocxSideLeft];
      cell.borders.sides[kDocxSideLeft] = cell.borders.sides[kDocxSideRight];
      cell.borders.sides[kDocxSideRight] = left;
    }
    // Vertical merges by grid column.
    const int32_t column = cell.gridStart;
    // A cell spanning over a merge's column ends that merge in the row above
    // (else it ran on to the table's foot, its lines across this cell).
    for (int64_t c = column + 1; c < column + span && c < kDocxMaxGridColumns; ++c)
      if (merges->row[c] >= 0 && r > merges->row[c]) CloseMerge(d, layout, merges, static_cast<int32_t>(c), r - 1);
    if (cellFormat.vMerged && !cellFormat.vMergeRestart && merges->row[column] >= 0 && r > merges->row[column]) {
      cell.vMergeState = 2;
      cell.mergeStartRow = merges->row[column];
      cell.mergeStartCell = merges->cell[column];
      cell.borders.sides[kDocxSideTop].set = 0;
    } else {
      if (merges->row[column] >= 0 && r > 0) CloseMerge(d, layout, merges, column, r - 1);
      if (cellFormat.vMerged) {
        cell.vMergeState = 1;
        merges->row[column] = r;
        merges->cell[column] = j;
      }
    }
    if (cell.vMergeState == 2) {
      // The merge goes on below: no bottom border between its cells.
      DocxTableFormat probe;
      probe.vMerged = 1;
      DocxTable_ContinuesVMerge(tc.internal_object(), &probe, column);
      if (probe.vMerged && r + 1 < layout->rowCount) cell.borders.sides[kDocxSideBottom].set = 0;
    }
    lastCoveredColumn = column + span - 1;
    row.maxTopMargin = cell.margins.top > row.maxTopMargin ? cell.margins.top : row.maxTopMargin;
    row.maxBottomMargin = cell.margins.bottom > row.maxBottomMargin ? cell.margins.bottom : row.maxBottomMargin;
    const double top = DocxTable_BorderBandPixels(d, cell.borders.sides[kDocxSideTop]);
    const double bottom = DocxTable_BorderBandPixels(d, cell.borders.sides[kDocxSideBottom]);
    if (top > row.topBorder) row.topBorder = top;
    if (bottom > row.bottomBorder) row.bottomBorder = bottom;
    double content = 0;
    if (!cell.hMergedAway && cell.vMergeState != 2) {
      const double textWidth = DocxTable_CellTextExtent(layout, &cellFormat, r, j, -1);
      const double x = layout->x + GridOffset(format, cell.gridStart) + cell.margins.left;
      // Measured below the page's top, where no paragraph counts as the page's first.
      const double origin = d->headerBlockHeight + 100;
      // Body tables keep where each cell may break at a page end.
      DocxCellLineMarks* marks = d->cellLineMarks;
      d->cellLineMarks = layout->depth == 0 && !layout->nested ? &cell.marks : nullptr;
      cell.marks.origin = origin;
      // The objects its cells list go with their rows to their pages.
      const int32_t tagTable = d->cellTagTable, tagRow = d->cellTagRow, tagColumn = d->cellTagColumn;
      const double tagTop = d->cellTagTop;
      if (layout->depth == 0 && !layout->nested) {
        d->cellTagTable = d->currentElementIndex;
        d->cellTagRow = r + 1;
        d->cellTagColumn = j;
        d->cellTagTop = origin;
      }
      status = CellContent(d, layout, tc, x, textWidth > 0 ? textWidth : 1, origin, 0, &content);
      d->cellTagTable = tagTable, d->cellTagRow = tagRow, d->cellTagColumn = tagColumn;
      d->cellTagTop = tagTop;
      d->cellLineMarks = marks;
      if (status != VK_SUCCESS) return status;
      // Text turned by 90 degrees: its lines run across the row, whose height they do not set.
      cell.turnedDepth = 0;
      if (cell.textDirection == 2 || cell.textDirection == 4) {
        cell.turnedDepth = content;
        content = 0;
      }
    }
    cell.contentHeight = content;
    cell.height = DocxTable_CellHeight(content, cell.margins, rowFormat.rowHeightRule);
    if (cell.vMergeState == 1) {
      cell.contentBottom = content + cell.margins.top + cell.margins.bottom;
      cell.height = cell.margins.top + cell.margins.bottom;
    }
    if (content > 0) row.noContent = 0;
    if (cell.height > tallest) tallest = cell.height;
    defaults.Restore();
    status = DocxCallStatusCallback(d->status);
    if (status != VK_SUCCESS) return status;
  }
  (void)lastCoveredColumn;
  // The merges this row's cells closed end in the row above: they grow with it.
  if (r > 0) DocxTableSplit_GrowMergesEndingAt(layout, r - 1, DocxTable_ShareRowBorder(&layout->rows[r - 1], &row));
  double height = DocxTable_RowHeightByRule(rowFormat.rowHeightRule, rowFormat.rowHeight, tallest,
                                            row.maxBottomMargin, row.maxTopMargin);
  if (rowFormat.rowHeightRule != 1) {
    const double borders = DocxTable_RowTopBorderPart(layout, r) +
                           (r == layout->rowCount - 1 ? row.bottomBorder : row.bottomBorder * 0.5);
    // A minimum height that the content does not reach holds the borders.
    const bool minimum = rowFormat.rowHeight > tallest;
    height = minimum ? std::max(height, tallest + row.maxBottomMargin + row.maxTopMargin + borders) : height + borders;
  }
  if (row.hidden && tallest <= 10 && count == 0) height = 0;
  row.height = height;
  return VK_SUCCESS;
}

int FillShading(DocxDocument* d, double x, double y, double width, double height, uint32_t colour) {
  if (!d->pageEngine || width <= 0 || height <= 0) return VK_SUCCESS;
  vkdrw::Brush* brush = nullptr;
  DrawObjs_MakeBrush(d->pageEngine, colour | 0xFF000000u, 0, 0, &brush);
  if (!brush) return VK_SUCCESS;
  const int32_t status = DrawObjs_Rectangle(d->pageEngine, nullptr, brush, x, y, width, height);
  DrawObjs_DisposeIfSet(d->pageEngine, reinterpret_cast<vkdrw::Disposable*>(brush));
  return status == 1 || status == VK_SUCCESS ? VK_SUCCESS : kCancelled;
}

double CellLeft(const DocxTableLayout* layout, const DocxTableFormat* format, const DocxTableRowLayout& row,
                const DocxTableCellLayout& cell) {
  const double offset = GridOffset(format, cell.gridStart) + row.rowOffset;
  if (!format->bidiVisual) return layout->x + offset;
  return layout->x + layout->width - offset - cell.cellWidth;
}

double MergedHeight(const DocxTableLayout* layout, int32_t r, const DocxTableCellLayout& cell) {
  if (cell.vMergeState != 1 || cell.mergeEndRow <= r) return layout->rows[r].height;
  double sum = 0;
  for (int32_t k = r; k <= cell.mergeEndRow && k <= layout->endRow; ++k) sum += layout->rows[k].height;
  return sum;
}

// The drawn cell's bottom that its objects keep above, and whether its row
// repeats a header row (nested tables of such a cell too), for one cell's draw.
struct CellDrawBottom {
  CellDrawBottom(DocxDocument* document, bool repeated)
      : d(document), outer(document->cellDrawBottom), outerRepeated(document->cellRowRepeated) {
    d->cellDrawBottom = 0;
    d->cellRowRepeated = outerRepeated || repeated;
  }
  ~CellDrawBottom() {
    d->cellDrawBottom = outer;
    d->cellRowRepeated = outerRepeated;
  }
  DocxDocument* d;
  double outer;
  int32_t outerRepeated;
};

// Text of one cell, turned for vertical text directions.
int DrawCellText(DocxDocument* d, DocxTableLayout* layout, const DocxTableFormat* format, int32_t r, int32_t j) {
  const CellDrawBottom keep(d, r < layout->startRow);
  DocxTableRowLayout& row = layout->rows[r];
  DocxTableCellLayout& cell = row.cells[j];
  if (cell.hMergedAway || cell.vMergeState == 2 || cell.cellWidth <= 0) return VK_SUCCESS;
  const double left = CellLeft(layout, format, row, cell);
  const double height = MergedHeight(layout, r, cell);
  const double topPart = DocxTable_RowTopBorderPart(layout, r);
  const double contentHeight = cell.vMergeState == 1 ? cell.contentBottom : cell.height;
  const double inner = height - topPart;
  double offset = 0;
  if (row.partShown) {
    // One page part of a row crossing a page end: its lines from partFrom, at the top.
    const double top = row.rowY + topPart + cell.margins.top;
    const double width = cell.cellWidth - cell.margins.left - cell.margins.right;
    d->cellShowWindow = 1;
    d->cellShowTop = top;
    d->cellShowBottom = top + cell.partTo - cell.partFrom;
    double shown = 0;
    const int status = CellContent(d, layout, pugi::xml_node(cell.cellNode), left + cell.margins.left,
                                   width > 0 ? width : 1, top - cell.partFrom, 1, &shown, left, left + cell.cellWidth);
    d->cellShowWindow = 0;
    return status;
  }
  if (cell.textDirection != 2 && cell.textDirection != 4) {
    // Under an at-least height a cell's height leaves its margins out: centred
    // text stands mid-row, text at the bottom its bottom margin above the edge.
    const bool bare = row.builderHeightRule == 2 && cell.vMergeState != 1;
    const double top = bare ? cell.margins.top : 0, bottom = bare ? cell.margins.bottom : 0;
    if (cell.verticalAlignment == 1 && inner > contentHeight) offset = (inner - contentHeight) * 0.5 - top;
    if (cell.verticalAlignment == 2 && inner > contentHeight) offset = inner - contentHeight - (top + bottom);
    if (offset < 0) offset = 0;
  }
  const double width = cell.cellWidth - cell.margins.left - cell.margins.right;
  const pugi::xml_node tc(cell.cellNode);
  double used = 0;
  vkdrw::Matrix saved;
  double x = left + cell.margins.left, y = row.rowY + topPart + cell.margins.top;
  if (DocxDocument_BeginRotatedCellText(d, layout, &cell, &saved, &x, height - topPart, &y)) {
    const double extent = height - topPart - cell.margins.top - cell.margins.bottom;
    // w:vAlign moves the lines across the cell, between its side margins.
    const double room = cell.cellWidth - cell.margins.left - cell.margins.right - cell.turnedDepth;
    if (cell.verticalAlignment == 1 && room > 0) y += (cell.cellWidth - cell.turnedDepth) * 0.5 - cell.margins.left;
    if (cell.verticalAlignment == 2 && room > 0) y += room;
    const int32_t turned = d->cellTextTurned;
    d->cellTextTurned = 1;
    const int status = CellContent(d, layout, tc, x, extent > 1 ? extent : 1, y, 1, &used);
    d->cellTextTurned = turned;
    DocxDocument_EndRotatedCellText(d, &cell, &x, &y, left + cell.margins.left, &saved);
    return status;
  }
  // Objects of the cell passing its bottom are drawn up inside it.
  d->cellDrawBottom = row.rowY + height - cell.margins.bottom;
  return CellContent(d, layout, tc, left + cell.margins.left, width > 0 ? width : 1,
                     row.rowY + topPart + cell.margins.top + offset, 1, &used, left, left + cell.cellWidth);
}

// A merge's first cell draws its left and right lines down all of its rows
// drawn here: the rows below leave out the same lines, which drawn twice
// would darken their anti-aliased edges.
void LeaveOutMergedSides(DocxDocument* d, const DocxTableLayout* layout, const DocxTableFormat* format, int32_t r,
                         const DocxTableCellLayout& cell, GraphicsCellProperties* block) {
  const int32_t startRow = cell.mergeStartRow;
  if (cell.vMergeState != 2 || startRow < layout->startRow || startRow >= r) return;
  const DocxTableRowLayout& first = layout->rows[startRow];
  if (first.deleted || first.height <= 0 || !first.cells) return;
  if (cell.mergeStartCell < 0 || cell.mergeStartCell >= first.cellCount) return;
  const DocxTableCellLayout& start = first.cells[cell.mergeStartCell];
  if (start.vMergeState != 1 || start.mergeEndRow < r || start.hMergedAway || start.cellWidth <= 0) return;
  GraphicsCellProperties whole;
  DocxDocument_FillCellDrawProps(d, &whole, format, layout, startRow, cell.mergeStartCell);
  if (whole.x != block->x || whole.width != block->width) return;
  for (const int32_t side : {kCellBorderLeft, kCellBorderRight}) {
    const GraphicsCellBorder& drawn = whole.borders[side];
    GraphicsCellBorder& line = block->borders[side];
    if (drawn.present && line.present && drawn.dashStyle == line.dashStyle && drawn.width == line.width &&
        drawn.color == line.color && drawn.spacing == line.spacing)
      line.present = 0;
  }
}

// The x past which a body table draws no cell lines, where LibreOffice cuts
// the frame of a table wider than its room (its text keeps the grid's
// widths): in a column with another column after it, the column's right
// edge and half the gap; else the page's edge. 0 when the frame is not cut.
double ColumnFrameLimit(const DocxDocument* d, const DocxTableLayout* layout, const DocxTableFormat* format) {
  const DocxSectionProps* s = PageSection(d);
  if (!s || layout->nested || format->floating || format->bidiVisual || d->partKind != 0 || d->marginalMode ||
      d->textBoxContent > 0)
    return 0;
  const int32_t columns = DocxFlow_ColumnCount(s);
  if (columns < 2 || d->currentColumn < 1 || d->currentColumn >= columns) return s->pageWidth;
  const double right = DocxFlow_ColumnOffset(s, d->currentColumn) + DocxFlow_ColumnWidth(s, d->currentColumn);
  const double gap = DocxFlow_ColumnOffset(s, d->currentColumn + 1) - right;
  return DocxSection_LeftMargin(d, s) + right + std::max(0.0, gap) * 0.5;
}

// The width of [x, x + width) left before the column frame limit (0: none);
// 0 when nothing of it is left.
double CutAtFrameLimit(double limit, double x, double width) {
  if (limit <= 0) return width;
  if (x >= limit) return 0;
  return x + width > limit ? limit - x : width;
}

// limit: ColumnFrameLimit's, the same for every row of the draw.
int DrawRow(DocxDocument* d, DocxTableLayout* layout, DocxTableFormat* format, int32_t r, int32_t graphicsIndex,
            double limit) {
  DocxTableRowLayout& row = layout->rows[r];
  if (row.deleted || row.height <= 0) return VK_SUCCESS;
  GraphicsRow* graphics = layout->graphicsTable ? layout->graphicsTable->GetRow(graphicsIndex) : nullptr;
  if (graphics) {
    graphics->Open();
    if (row.cellCount > 0) graphics->AddCells(row.cellCount);
  }
  SavedDefaults defaults(d);
  if (!defaults.ok()) return VK_ERR_NO_MEMORY;
  DocxTableFormat rowFormat, cellFormat;
  std::memcpy(&rowFormat, format, sizeof rowFormat);
  int status = DocxDocument_ReadRowProps(d, pugi::xml_node(row.rowNode).child("w:trPr").first_child().internal_object(),
                                         &rowFormat);
  // Outer top and bottom lines that their row holds whole, drawn inside it
  // after the row's other lines.
  std::vector<GraphicsCellProperties> edges;
  const bool wholeTop = row.topBorder > 0 && DocxTable_RowTopBorderPart(layout, r) == row.topBorder;
  for (int32_t j = 0; status == VK_SUCCESS && j < row.cellCount; ++j) {
    DocxTableCellLayout& cell = row.cells[j];
    status = PrepareCell(d, layout, &rowFormat, r, j, pugi::xml_node(cell.cellNode), &cellFormat);
    if (status == VK_SUCCESS) status = DrawCellText(d, layout, format, r, j);
    defaults.Restore();
    if (status != VK_SUCCESS) break;
    GraphicsCell* gc = graphics && j < graphics->CellCount() ? graphics->GetCell(j) : nullptr;
    if (gc && !cell.hMergedAway && cell.cellWidth > 0) {
      GraphicsCellProperties block;
      DocxDocument_FillCellDrawProps(d, &block, &cellFormat, layout, r, j);
      block.width = CutAtFrameLimit(limit, block.x, block.width);
      if (block.width <= 0) continue;
      LeaveOutMergedSides(d, layout, format, r, cell, &block);
      const int32_t lastRow = cell.vMergeState == 1 && cell.mergeEndRow > r ? std::min(cell.mergeEndRow, layout->endRow) : r;
      const bool wholeBottom = lastRow == layout->rowCount - 1 && layout->rows[lastRow].builderHeightRule != 1 &&
                               layout->rows[lastRow].bottomBorder > 0;
      for (int32_t side = 0; side < 2; ++side) {
        GraphicsCellBorder& line = block.borders[side == 0 ? kCellBorderTop : kCellBorderBottom];
        if (!line.present || !(side == 0 ? wholeTop : wholeBottom)) continue;
        GraphicsCellProperties edge = block;
        for (GraphicsCellBorder& b : edge.borders) b.present = 0;
        edge.borders[side == 0 ? kCellBorderTop : kCellBorderBottom] = line;
        const double band = line.width * DocxTable_BorderBandFactor(line.dashStyle);
        if (side == 0) {
          edge.y = DocxTable_OuterLineY(block.y, band, 1, 1);
        } else {
          edge.height = DocxTable_OuterLineY(block.y + block.height, band, 0, 1) - block.y;
        }
        line.present = 0;
        edges.push_back(edge);
      }
      gc->Open();
      gc->SetProperties(&block);
    }
  }
  if (graphics) {
    const int32_t drawn = graphics->ClearCells();
    if (status == VK_SUCCESS && drawn == kCancelled) status = kCancelled;
    for (const GraphicsCellProperties& edge : edges) {
      const int32_t result = GraphicsCell_DrawBorders(d->pageEngine, GraphicsTableGeometry{}, GraphicsRowGeometry{}, edge);
      if (status == VK_SUCCESS && result == kCancelled) status = kCancelled;
    }
  }
  if (status == VK_SUCCESS) status = DocxCallStatusCallback(d->status);
  return status;
}

// limit: ColumnFrameLimit's; the shading is cut where the lines are.
int DrawShadingOfRow(DocxDocument* d, DocxTableLayout* layout, const DocxTableFormat* format, int32_t r,
                     double limit) {
  DocxTableRowLayout& row = layout->rows[r];
  for (int32_t j = 0; j < row.cellCount; ++j) {
    const DocxTableCellLayout& cell = row.cells[j];
    if (!cell.shadingSet || cell.hMergedAway || cell.vMergeState == 2) continue;
    const double left = CellLeft(layout, format, row, cell);
    const double width = CutAtFrameLimit(limit, left, cell.cellWidth);
    if (width <= 0) continue;
    const int status = FillShading(d, left, row.rowY, width, MergedHeight(layout, r, cell), cell.shadingFill);
    if (status != VK_SUCCESS) return status;
  }
  return VK_SUCCESS;
}

bool PositionWordIs(const char* word, const char* value) { return word && std::strcmp(word, value) == 0; }

// The page x of a floating table: w:tblpXSpec centres it on the page or puts
// it against the right margin (the page's edge with a page anchor). In a
// text box both words take the box's text area: centring on the page there
// would put the table partly outside a box not at the page's left.
double FloatingX(const DocxDocument* d, const DocxTableFormat* format, double w) {
  const DocxSectionProps* s = PageSection(d);
  if (!s || w <= 0) return format->floatX;
  if (d->textBoxContent > 0 && d->textWidth > 0) {
    const double left = DocxSection_LeftMargin(d, s) + d->columnOffsetX;
    if (PositionWordIs(format->floatXSpec, "center")) return left + (d->textWidth - w) * 0.5;
    if (PositionWordIs(format->floatXSpec, "right")) return left + d->textWidth - w;
    return format->floatX;
  }
  if (PositionWordIs(format->floatXSpec, "center")) return (s->pageWidth - w) * 0.5;
  if (PositionWordIs(format->floatXSpec, "right")) return s->pageWidth - w - (format->horzAnchor == 2 ? 0 : DocxSection_RightMargin(d, s));
  return format->floatX;
}

// The page y of a floating table of height h: w:tblpYSpec centres it in the
// body, or puts it at the top or bottom of the page (page anchor) or of the
// text area.
double FloatingTop(const DocxDocument* d, const DocxTableFormat* format, double h) {
  const DocxSectionProps* s = PageSection(d);
  const bool page = format->vertAnchor == 2;
  if (PositionWordIs(format->floatYSpec, "center")) return d->areaOffsetY + d->bodyBottom * 0.5 - h * 0.5;
  if (PositionWordIs(format->floatYSpec, "top")) return page ? 0 : d->areaOffsetY;
  if (PositionWordIs(format->floatYSpec, "bottom")) return (page && s ? s->pageHeight : d->footerTopY) - h;
  return format->floatY;
}

// A grid that disagrees with the table's own width (w:tblW in twips, or a
// share of the room) is stretched or squeezed to it, every column in
// proportion, as other renderers of these files draw it.
void FitGridToTableWidth(const DocxDocument* d, const DocxTableLayout* layout, DocxTableFormat* format) {
  const double room = layout->nested ? layout->cellWidth : TextWidth(d);
  const double target = format->tableWidthPct ? format->tableWidthShare * room
                                              : format->tableWidthSet ? format->tableWidth : 0;
  double sum = 0;
  for (int32_t i = 0; i < format->gridColumnCount; ++i) sum += format->gridWidths[i];
  if (!(target > 0) || !(sum > 0) || std::fabs(target - sum) <= 0.5) return;
  const double scale = target / sum;
  // No column wider than the grid's reader allows one (a hostile w:tblW).
  const double widest = kDocxMaxTableInches * (d->resolution > 0 ? d->resolution : kDocxLayoutDpi);
  for (int32_t i = 0; i < format->gridColumnCount; ++i)
    format->gridWidths[i] = std::min(format->gridWidths[i] * scale, widest);
}

void PlaceTable(DocxDocument* d, DocxTableLayout* layout, DocxTableFormat* format) {
  double sum = 0;
  for (int32_t i = 0; i < format->gridColumnCount; ++i) sum += format->gridWidths[i];
  const double w = format->tableWidth > 0 ? format->tableWidth : sum;
  layout->width = w;
  layout->tableIndent = format->tableIndent;
  const DocxSectionProps* s = PageSection(d);
  double base = layout->nested ? layout->x : DocxSection_LeftMargin(d, s) + d->columnOffsetX;
  const double room = layout->nested ? layout->cellWidth : TextWidth(d);
  double x = base + format->tableIndent + layout->divMarginLeft;
  bool centred = false;
  if (std::strcmp(format->alignment, "center") == 0 && w > 0 && (format->tableWidth > 0 || w < room)) {
    x = base + (room - w) * 0.5;
    centred = true;
  } else if ((std::strcmp(format->alignment, "right") == 0 || std::strcmp(format->alignment, "end") == 0) && w > 0 &&
             (format->tableWidth > 0 || w < room)) {
    x = base + room - w;
    centred = true;
  }
  // The first cell's text, not its border, lines up with the text before
  // compatibility mode 15 (aligned and nested tables keep their edge, and so
  // do the tables of footnotes and endnotes, as LibreOffice sets them).
  const bool inNote = d->partKind == 3 || d->partKind == 4;
  if (!centred && !layout->nested && !inNote && d->compatibilityMode < 15) x -= format->defaultCellMargins.left;
  if (format->floating) {
    // A table placed by its position word has its edge there; one placed by
    // a distance lines its text up as a table in the flow does.
    const bool byWord = PositionWordIs(format->floatXSpec, "center") || PositionWordIs(format->floatXSpec, "right");
    format->floatX = FloatingX(d, format, w);
    x = format->floatX - (!byWord && d->compatibilityMode < 15 ? format->defaultCellMargins.left : 0);
  }
  layout->x = x;
}

int LayoutTableAt(DocxDocument* d, DocxTableLayout* layout, DocxTableFormat* format, DocxNode table, double y,
                  int32_t startRow, int32_t endRow) {
  const pugi::xml_node tbl(table);
  if (!layout->rows) {
    // Measure pass: the format, the grid, the row records.
    layout->measuring = 1;
    int status = VK_SUCCESS;
    if (const pugi::xml_node tblPr = tbl.child("w:tblPr"))
      status = DocxDocument_ReadTableProps(d, tblPr.first_child().internal_object(), format, 0);
    if (status != VK_SUCCESS) return status;
    DocxTable_PlaceFramed(d, table, format);
    if (const pugi::xml_node grid = tbl.child("w:tblGrid")) {
      DocxDocument_ReadTableGrid(d, grid.internal_object(), format, layout);
      FitGridToTableWidth(d, layout, format);
    }
    // The grid's reader moved the cursor below a wrap area: the table follows.
    if (layout->shiftedDown) y += layout->downShift;
    const int32_t count = DocxTable_CountRows(tbl.first_child().internal_object(), 0, INT32_MAX);
    const int32_t rows = count > kDocxMaxTableRows ? kDocxMaxTableRows : count;
    if (rows <= 0) {
      layout->height = 0;
      return VK_SUCCESS;
    }
    layout->rows = static_cast<DocxTableRowLayout*>(V_LocalAllocInit(rows, sizeof(DocxTableRowLayout), VK_SRC));
    DocxNode* nodes = static_cast<DocxNode*>(V_LocalAlloc(rows, sizeof(DocxNode), VK_SRC));
    if (!layout->rows || !nodes) {
      V_LocalFree(nodes, VK_SRC);
      DocxTableLayout_FreeRows(layout);
      return VK_ERR_NO_MEMORY;
    }
    layout->rowCount = DocxTable_CollectRows(table, nodes, rows);
    for (int32_t r = 0; r < layout->rowCount; ++r) {
      DocxTableRowLayout& row = layout->rows[r];
      row.rowNode = nodes[r];
      row.oddBand = r & 1;
      row.evenBand = !(r & 1);
      row.firstRow = r == 0;
      row.lastRow = r == layout->rowCount - 1;
      row.noContent = 1;
    }
    V_LocalFree(nodes, VK_SRC);
    if (format->gridColumnCount == 0) {
      status = DocxDocument_MeasureTableGrid(d, format, layout, table);
      if (status != VK_SUCCESS) return status;
    }
    PlaceTable(d, layout, format);
  }
  const int32_t last = layout->rowCount - 1;
  layout->startRow = startRow < 0 ? 0 : startRow > last ? last : startRow;
  layout->endRow = endRow < 0 || endRow > last ? last : endRow;
  if (layout->endRow < layout->startRow) layout->endRow = layout->startRow;
  const bool headers = layout->hasHeaderRows && layout->startRow > 0;
  const int32_t lastHeader = layout->lastHeaderRow < layout->startRow ? layout->lastHeaderRow : layout->startRow - 1;
  if (layout->measuring) {
    DocxNode* cells = static_cast<DocxNode*>(V_LocalAlloc(kDocxMaxRowCells, sizeof(DocxNode), VK_SRC));
    MergeColumns* merges = static_cast<MergeColumns*>(V_LocalAlloc(1, sizeof(MergeColumns), VK_SRC));
    if (!cells || !merges) {
      V_LocalFree(cells, VK_SRC);
      V_LocalFree(merges, VK_SRC);
      return VK_ERR_NO_MEMORY;
    }
    for (int32_t c = 0; c < kDocxMaxGridColumns; ++c) merges->row[c] = -1;
    int status = VK_SUCCESS;
    layout->rowsLaidOut = 0;
    for (int32_t r = 0; r <= layout->endRow && status == VK_SUCCESS; ++r) {
      if (r < layout->startRow && !(headers && r <= lastHeader)) continue;
      status = MeasureRow(d, layout, format, r, cells, merges);
      ++layout->rowsLaidOut;
      // Header rows: consecutive rows from row 0 marked w:tblHeader.
      if (status == VK_SUCCESS && d->paginating && layout->startRow == 0) {
        const DocxTableRowLayout& row = layout->rows[r];
        if (row.headerRow && r == 0) {
          layout->hasHeaderRows = 1;
          layout->lastHeaderRow = 0;
        } else if (row.headerRow && layout->hasHeaderRows && layout->lastHeaderRow == r - 1) {
          layout->lastHeaderRow = r;
        }
      }
      if (status == VK_SUCCESS) status = DocxCallStatusCallback(d->status);
    }
    for (int32_t c = 0; c < kDocxMaxGridColumns && status == VK_SUCCESS; ++c)
      if (merges->row[c] >= 0) CloseMerge(d, layout, merges, c, layout->endRow);
    V_LocalFree(cells, VK_SRC);
    V_LocalFree(merges, VK_SRC);
    if (status != VK_SUCCESS) return status;
    // Placement: repeated header rows first, then the range.
    double h = 0;
    for (int32_t r = 0; headers && r <= lastHeader; ++r) h += layout->rows[r].height;
    for (int32_t r = layout->startRow; r <= layout->endRow; ++r) h += layout->rows[r].height;
    double top = y;
    if (format->floating) top = format->floatY = FloatingTop(d, format, h);
    h = 0;
    layout->headerHeight = 0;
    for (int32_t r = 0; headers && r <= lastHeader; ++r) {
      layout->rows[r].rowY = top + h;
      h += layout->rows[r].height;
      layout->headerHeight += layout->rows[r].height;
    }
    for (int32_t r = layout->startRow; r <= layout->endRow; ++r) {
      layout->rows[r].rowY = top + h;
      h += layout->rows[r].height;
    }
    layout->y = top;
    layout->height = h;
    layout->measuring = 0;
    return VK_SUCCESS;
  }
  // Draw pass.
  if (!d->pageEngine) return VK_SUCCESS;
  GraphicsTable* graphics = GraphicsTable_Create(VK_SRC, d->pageEngine);
  layout->graphicsTable = graphics;
  int32_t drawnRows = layout->endRow - layout->startRow + 1 + (headers ? lastHeader + 1 : 0);
  if (graphics) {
    graphics->Open();
    if (graphics->AddRows(drawnRows) != 1) drawnRows = 0;
  }
  int status = VK_SUCCESS;
  const double limit = ColumnFrameLimit(d, layout, format);
  for (int pass = 0; pass < 2 && status == VK_SUCCESS; ++pass) {
    int32_t k = 0;
    for (int32_t r = 0; r <= layout->endRow && status == VK_SUCCESS; ++r) {
      if (r < layout->startRow && !(headers && r <= lastHeader)) continue;
      status = pass == 0 ? DrawShadingOfRow(d, layout, format, r, limit) : DrawRow(d, layout, format, r, k, limit);
      ++k;
    }
  }
  if (graphics) {
    graphics->Close();
    GraphicsTable_Free(VK_SRC, graphics);
  }
  layout->graphicsTable = nullptr;
  return status;
}

}  // namespace docx_table_layout_detail

void DocxTableLayout_FreeRows(DocxTableLayout* layout) {
  if (!layout || !layout->rows) return;
  for (int32_t r = 0; r < layout->rowCount; ++r) {
    DocxTableRowLayout& row = layout->rows[r];
    for (int32_t j = 0; j < row.cellCount && row.cells; ++j) DocxCellLineMarks_Free(&row.cells[j].marks);
    V_LocalFree(row.cells, VK_SRC);
  }
  V_LocalFree(layout->rows, VK_SRC);
  layout->rows = nullptr;
  layout->rowCount = 0;
}

int DocxDocument_BeginRotatedCellText(DocxDocument* document, const DocxTableLayout* layout,
                                      const DocxTableCellLayout* cell, vkdrw::Matrix* saved, double* x, double height,
                                      double* y) {
  (void)layout;
  if (!document || !cell || !saved || !x || !y || !document->pageEngine) return 0;
  if (cell->textDirection != 2 && cell->textDirection != 4) return 0;
  vkdrw::Engine* engine = document->pageEngine;
  std::memset(saved, 0, sizeof *saved);
  engine->GetTransform(saved);
  const double left = *x - cell->margins.left, top = *y - cell->margins.top;
  if (cell->textDirection == 4) {  // btLr: from the bottom left corner upwards
    engine->Slot9(left + cell->margins.left, top + height - cell->margins.bottom);
    engine->Slot11(-90);
  } else {  // tbRl: from the top right corner downwards
    engine->Slot9(left + cell->cellWidth - cell->margins.right, top + cell->margins.top);
    engine->Slot11(90);
  }
  // Lines are laid out below the page's top (where no paragraph counts as
  // the page's first), moved back to the corner in the turned frame.
  const double base = document->headerBlockHeight + 100;
  engine->Slot9(0, -base);
  *x = 0;
  *y = base;
  return 1;
}

double DocxDocument_EndRotatedCellText(DocxDocument* document, const DocxTableCellLayout* cell, double* x, double* y,
                                       double restoreX, const vkdrw::Matrix* saved) {
  if (!document || !cell || !x || !y || !saved || !document->pageEngine) return restoreX;
  document->pageEngine->SetTransform(saved);
  *x = restoreX;
  return restoreX;
}

double DocxTable_RowHeightByRule(int32_t rule, double H, double M, double B, double T) {
  switch (rule) {
    case 1: return H + B;
    case 2: return H > M ? H + B + T : M + B + T;
    default: return H > M ? H + B + T : M;
  }
}

double DocxTable_CellHeight(double content, const DocxCellMargins& margins, int32_t rule) {
  double height = content;
  if (rule != 2) height += margins.top + margins.bottom;
  return height == 0 ? 10 : height;
}

double DocxTable_ShareRowBorder(DocxTableRowLayout* above, DocxTableRowLayout* row) {
  if (!above || !row || !above->measured || above->deleted || above->height <= 0) return 0;
  if (above->builderHeightRule == 1 || row->builderHeightRule == 1) return 0;
  if (row->topBorder > above->bottomBorder) {
    const double growth = (row->topBorder - above->bottomBorder) * 0.5;
    above->height += growth;
    above->bottomBorder = row->topBorder;
    return growth;
  }
  row->topBorder = above->bottomBorder;
  return 0;
}

double DocxTable_RowTopBorderPart(const DocxTableLayout* layout, int32_t r) {
  if (!layout || !layout->rows || r < 0 || r >= layout->rowCount) return 0;
  const DocxTableRowLayout& row = layout->rows[r];
  if (row.builderHeightRule == 1) return 0;
  // Repeated header rows stand above the range's first row and share its line.
  const bool headers = layout->hasHeaderRows && layout->startRow > 0;
  const bool first = r == 0 || (r == layout->startRow && !headers);
  return first ? row.topBorder : row.topBorder * 0.5;
}

double DocxTable_OuterLineY(double edgeY, double w, int32_t top, int32_t whole) {
  if (!whole || !(w > 0) || !std::isfinite(edgeY)) return edgeY;
  // On whole pixels, so that a line of whole-pixel width spills into no
  // neighbouring pixel row (over a cell's shading it would read as a line).
  const double edge = std::floor(edgeY + 0.5);
  return top ? edge + w * 0.5 : edge - w * 0.5;
}

double DocxTable_BorderBandFactor(int32_t penStyle) {
  // Two lines centred at +-gap of widths w1 and w2 (in line widths) span
  // 2 gap + (w1 + w2) / 2, as the border drawer places them.
  switch (penStyle) {
    case kBorderDouble: return 3;
    case kBorderTriple: return 5;
    case kBorderThinThickSmallGap:
    case kBorderThickThinSmallGap: return 0.7 + 0.46;
    case kBorderThinThickMediumGap:
    case kBorderThickThinMediumGap: return 0.9 + 0.5;
    case kBorderThinThickLargeGap:
    case kBorderThickThinLargeGap: return 1.1 + 0.3;
    case kBorderThinThickThinSmallGap: return 1.6 + 0.18;
    case kBorderThinThickThinMediumGap: return 1.7 + 0.3;
    case kBorderThinThickThinLargeGap: return 1.8 + 0.1;
    case kBorderThreeDEmboss:
    case kBorderThreeDEngrave: return 1 + 1.0 / 3;
    default: return 1;
  }
}

double DocxTable_BorderBandPixels(const DocxDocument* document, const DocxTableBorder& border) {
  if (!border.set || border.style <= 1 || border.size < 0) return 0;
  return DocxTable_BorderPixels(document, border.size < 2 ? 2 : border.size) *
         DocxTable_BorderBandFactor(Docx_BorderPenStyle(border.style));
}

double DocxTable_BorderPixels(const DocxDocument* document, int32_t eighths) {
  const double r = document && document->resolution > 0 ? document->resolution : kDocxLayoutDpi;
  return eighths * 0.125 / 72.0 * r;
}

int DocxDocument_LayoutTable(DocxDocument* document, DocxTableLayout* layout, DocxTableFormat* format,
                             DocxNode table, double y, int32_t startRow, int32_t endRow) {
  if (!document || !layout || !format || !table) return VK_ERR_INVALID_PARAMETER;
  return docx_table_layout_detail::LayoutTableAt(document, layout, format, table, y, startRow, endRow);
}
