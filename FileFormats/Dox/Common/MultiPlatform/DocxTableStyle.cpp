// A table style's conditional formats for one cell, the cell's borders
// composed from the table's, its drawing properties, and the small cell
// text placement routines.
#include <pugixml.hpp>

#include <cstring>

#include "DocxStructs.h"
#include "DocxStyle.h"
#include "DocxTableLayout.h"
#include "GraphicsTable.h"
#include "vkstatus.h"

namespace docx_table_style_detail {

// Turns a table's resolved formatting into what one cell needs for drawing and text placement.
// Conditional formats are read into a shared DocxTableFormat and the document's default and base
// properties; the border routines work on border sets, and composition leaves its result in the
// cell's own borders. The drawing step reads those borders together with row positions and
// heights, so composition and row layout have to come before it. The remaining routines only
// compute numbers from the laid-out cell, the format or the paragraph's siblings. Most entry
// points check row and cell indices first and fall back to a neutral result.
constexpr int kCancelled = -100;

// These values index both the conditions array and condFormats->nodes, and kOrder lists them in
// order of application. Changing the order here means changing conditions and whatever fills nodes
// as well.
enum : int32_t {
  kBand1Horz = 0, kBand1Vert, kBand2Horz, kBand2Vert, kFirstCol, kFirstRow, kLastCol, kLastRow,
  kNeCell, kNwCell, kSeCell, kSwCell
};

bool IsNamed(const pugi::xml_node& node, const char* name) { return node && std::strcmp(node.name(), name) == 0; }

// Takes the first child of a conditional format, not the format element itself: the loop starts at
// node and goes on through its siblings. Each property element is passed on as its own first
// child, so an empty element hands over a null node.
int ApplyOne(DocxDocument* d, DocxNode node, DocxTableFormat* format) {
  if (!node) return VK_SUCCESS;
  for (pugi::xml_node child(node); child; child = child.next_sibling()) {
    int status = VK_SUCCESS;
    if (IsNamed(child, "w:tblPr")) status = DocxDocument_ReadTableProps(d, child.first_child().internal_object(), format, 1);
    else if (IsNamed(child, "w:trPr")) status = DocxDocument_ReadRowProps(d, child.first_child().internal_object(), format);
    else if (IsNamed(child, "w:tcPr"))
      status = DocxDocument_ReadCellProps(d, child.first_child().internal_object(), format, 1);
    // Only cancellation stops the walk; after another failing status the next sibling is still
    // read, and that status is dropped.
    if (status == kCancelled) return status;
  }
  const int status = DocxStyle_ApplyTableStyleProps(d, node, d->defaultPara, d->defaultRun);
  // Paragraphs of their own style start from the base: it takes the format's paragraph and run parts too.
  if (status != VK_SUCCESS || !d->basePara) return status;
  return DocxStyle_ApplyTableStyleProps(d, node, d->basePara, d->baseRun);
}

void ToSide(DocxBorderSide* out, const DocxTableBorder& in) {
  // Clears the members not assigned below, so the conversion that receives this side sees no
  // uninitialised data.
  std::memset(out, 0, sizeof *out);
  out->present = in.set;
  out->colour = in.colour;
  out->style = in.style;
  out->size = in.size;
  out->space = in.space;
}

}  // namespace docx_table_style_detail

// Applies the conditional formats that match the cell to format and to the document's paragraph
// and run properties. Both are changed in place, so the caller needs them set up for this cell
// beforehand. A table without conditional formats, or an index out of range, counts as success
// with nothing changed. Of the failures only kCancelled reaches the caller.
int DocxDocument_ApplyTableStyleToCell(DocxDocument* document, DocxTableLayout* layout, DocxTableFormat* format,
                                       int32_t row, int32_t cell) {
  using namespace docx_table_style_detail;
  if (!document || !layout || !format || !format->condFormats || !layout->rows || row < 0 || row >= layout->rowCount)
    return VK_SUCCESS;
  const DocxTableRowLayout& r = layout->rows[row];
  if (!r.cells || cell < 0 || cell >= r.cellCount) return VK_SUCCESS;
  const DocxTableCellLayout& c = r.cells[cell];
  const DocxTableLook& look = format->look;
  DocxNode* nodes = format->condFormats->nodes;
  // Which parity counts as band 1 depends on the look: with look.firstColumn on, an odd column
  // takes band1Vert and an even one band2Vert; with it off they swap. Rows do the same with
  // look.firstRow, and noHBand or noVBand switches off both bands of its direction.
  const bool oddCol = c.oddColumn, evenCol = c.evenColumn;
  // Bands follow from the row's and column's place and the look alone:
  // w:cnfStyle only caches them, and most writers leave it out.
  const bool conditions[12] = {
      /* band1Horz */ ((r.oddBand && look.firstRow) || (r.evenBand && !look.firstRow)) && !look.noHBand,
      /* band1Vert */ ((oddCol && look.firstColumn) || (evenCol && !look.firstColumn)) && !look.noVBand,
      /* band2Horz */ ((r.evenBand && look.firstRow) || (r.oddBand && !look.firstRow)) && !look.noHBand,
      /* band2Vert */ ((evenCol && look.firstColumn) || (oddCol && !look.firstColumn)) && !look.noVBand,
      c.firstColumn && look.firstColumn, r.firstRow && look.firstRow, c.lastColumn && look.lastColumn,
      r.lastRow && look.lastRow, c.neCell != 0, c.nwCell != 0, c.seCell != 0, c.swCell != 0};
  // Precedence by order: corners over rows, rows over columns, columns over bands.
  static const int32_t kOrder[12] = {kBand1Vert, kBand2Vert, kBand1Horz, kBand2Horz, kFirstCol, kLastCol,
                                     kFirstRow,  kLastRow,   kNeCell,    kNwCell,    kSeCell,  kSwCell};
  // Later formats are read over earlier ones. A cell in both the first column and the first row
  // gets its bands, then firstCol, then firstRow, then a matching corner, so a property set by
  // both column and row ends with the row's value.
  for (int32_t slot : kOrder) {
    if (!conditions[slot] || !nodes[slot]) continue;
    const int status = ApplyOne(document, nodes[slot], format);
    if (status == kCancelled) return status;
  }
  return VK_SUCCESS;
}

// Overlays the format's outer table borders on out where the cell touches the table's edge. Sides
// that are not set, and sides facing inward, keep what out already held. Top and bottom go by the
// row's flags, left and right by the cell's index, so a row's only cell can take both left and
// right.
void DocxTable_ApplyEdgeBorders(const DocxTableLayout* layout, const DocxTableFormat* format, int32_t row,
                                int32_t cell, DocxTableBorderSet* out) {
  if (!layout || !format || !out || !layout->rows || row < 0 || row >= layout->rowCount) return;
  const DocxTableRowLayout& r = layout->rows[row];
  const DocxTableBorder* sides = format->tableBorders.sides;
  if (r.firstRow && sides[kDocxSideTop].set) out->sides[kDocxSideTop] = sides[kDocxSideTop];
  if (r.lastRow && sides[kDocxSideBottom].set) out->sides[kDocxSideBottom] = sides[kDocxSideBottom];
  if (cell == 0 && sides[kDocxSideLeft].set) out->sides[kDocxSideLeft] = sides[kDocxSideLeft];
  if (cell == r.cellCount - 1 && sides[kDocxSideRight].set) out->sides[kDocxSideRight] = sides[kDocxSideRight];
}

void DocxTable_ComposeCellBorders(DocxTableCellLayout* cell, const DocxTableBorderSet* table,
                                  const DocxTableBorderSet* own) {
  if (!cell) return;
  DocxTableBorderSet scratch;
  // The result is built apart and stored last, so table or own may point at the cell's current
  // borders. With no table borders it starts empty and only the cell's own sides show.
  std::memset(&scratch, 0, sizeof scratch);
  if (table && table->set) {
    scratch.set = 1;
    // Inside borders that a conditional format (or the cell) sets are the
    // inside lines of its rows and columns: they stand in for the table's.
    const bool ownSet = own && own->set;
    const DocxTableBorder& insideH =
        ownSet && own->sides[kDocxSideInsideH].set ? own->sides[kDocxSideInsideH] : table->sides[kDocxSideInsideH];
    const DocxTableBorder& insideV =
        ownSet && own->sides[kDocxSideInsideV].set ? own->sides[kDocxSideInsideV] : table->sides[kDocxSideInsideV];
    // Each side starts as an inside line, and the outer border then replaces it where the cell
    // lies on that edge. A cell in the first row but in a middle column gets the table's top
    // border, insideH below and insideV at left and right.
    scratch.sides[kDocxSideTop] = scratch.sides[kDocxSideBottom] = insideH;
    scratch.sides[kDocxSideLeft] = scratch.sides[kDocxSideRight] = insideV;
    if (cell->rowFirst) scratch.sides[kDocxSideTop] = table->sides[kDocxSideTop];
    if (cell->rowLast) scratch.sides[kDocxSideBottom] = table->sides[kDocxSideBottom];
    if (cell->firstColumn) scratch.sides[kDocxSideLeft] = table->sides[kDocxSideLeft];
    if (cell->lastColumn) scratch.sides[kDocxSideRight] = table->sides[kDocxSideRight];
  }
  // A side of the cell's own replaces the table's unless it is "none";
  // "nil" removes the line.
  for (int32_t side = 0; side < 4; ++side) {
    // The loop covers the four outer sides only; own inside borders have already had their effect
    // through insideH and insideV. Style 1 is the "none" case, which lets the table's line
    // through.
    const DocxTableBorder* mine = own && own->set ? &own->sides[side] : nullptr;
    if (mine && mine->set && mine->style != 1) scratch.sides[side] = *mine;
  }
  cell->borders = scratch;
}

// Fills block with the cell's margins, rectangle and four converted borders, and returns the cell
// spacing that was also stored in each border. Block is cleared before the other arguments are
// checked, so a bad index leaves it zeroed with a result of 0.
double DocxDocument_FillCellDrawProps(DocxDocument* document, GraphicsCellProperties* block,
                                      const DocxTableFormat* format, const DocxTableLayout* layout, int32_t row,
                                      int32_t cell) {
  using namespace docx_table_style_detail;
  if (!block) return 0;
  std::memset(block, 0, sizeof *block);
  if (!document || !format || !layout || !layout->rows || row < 0 || row >= layout->rowCount) return 0;
  const DocxTableRowLayout& r = layout->rows[row];
  if (!r.cells || cell < 0 || cell >= r.cellCount) return 0;
  const DocxTableCellLayout& c = r.cells[cell];
  block->topMargin = c.margins.top;
  block->bottomMargin = c.margins.bottom;
  block->leftMargin = c.margins.left;
  block->rightMargin = c.margins.right;
  // Distance from the table's leading edge: the widths of the grid columns before the cell, plus
  // the row's own offset. The sum stops at gridColumnCount even if gridStart lies beyond it.
  const double offset = [&] {
    double x = 0;
    for (int32_t i = 0; i < c.gridStart && i < format->gridColumnCount; ++i) x += format->gridWidths[i];
    return x + r.rowOffset;
  }();
  // A right-to-left table mirrors the cell inside the table's width. With layout->x 10, width 300,
  // offset 50 and a cell 80 wide, x is 10 + 300 - 50 - 80 = 180, against 60 from left to right.
  block->x = format->bidiVisual ? layout->x + layout->width - offset - c.cellWidth : layout->x + offset;
  block->y = r.rowY;
  block->width = c.cellWidth;
  double height = r.height;
  // The first cell of a vertical merge is as tall as the rows it spans, but not past
  // layout->endRow. Rows 2 to 4 with heights 20, 30 and 25 give 75, or 50 when endRow is 3.
  if (c.vMergeState == 1 && c.mergeEndRow > row) {
    height = 0;
    for (int32_t k = row; k <= c.mergeEndRow && k <= layout->endRow; ++k) height += layout->rows[k].height;
  }
  block->height = height;
  const DocxTableBorder* sides = c.borders.sides;
  // The block's borders are filled in the order top, bottom, left, right; this array picks the
  // matching document side for each slot.
  const int32_t order[4] = {kDocxSideTop, kDocxSideBottom, kDocxSideLeft, kDocxSideRight};
  for (int32_t i = 0; i < 4; ++i) {
    DocxBorderSide side;
    ToSide(&side, sides[order[i]]);
    Docx_ConvertBorder(&block->borders[i], &side);
  }
  block->borders[kCellBorderTop].outerEdge = r.firstRow;
  block->borders[kCellBorderBottom].outerEdge = r.lastRow;
  block->borders[kCellBorderLeft].outerEdge = cell == 0;
  block->borders[kCellBorderRight].outerEdge = cell == r.cellCount - 1;
  const int32_t t = sides[kDocxSideTop].style, b = sides[kDocxSideBottom].style, l = sides[kDocxSideLeft].style,
                rt = sides[kDocxSideRight].style;
  // Tells whether the border meeting this one at each corner has another style. Start is the left
  // end of a horizontal border and the top end of a vertical one. Only styles are compared, so a
  // difference in size or colour alone does not count.
  block->borders[kCellBorderTop].startDiffers = t != l;
  block->borders[kCellBorderTop].endDiffers = t != rt;
  block->borders[kCellBorderBottom].startDiffers = l != b;
  block->borders[kCellBorderBottom].endDiffers = rt != b;
  block->borders[kCellBorderLeft].startDiffers = t != l;
  block->borders[kCellBorderLeft].endDiffers = l != b;
  block->borders[kCellBorderRight].startDiffers = t != rt;
  block->borders[kCellBorderRight].endDiffers = rt != b;
  double spacing = format->cellSpacing;
  // An explicit spacing of zero becomes 0.5, which keeps it distinct from a table that sets no
  // spacing and returns 0.
  if (format->cellSpacingSet && spacing == 0) spacing = 0.5;
  for (int32_t i = 0; i < 4; ++i) block->borders[i].spacing = spacing;
  return spacing;
}

// Returns baseY moved down for the cell's vertical alignment; other alignments, and indices out of
// range, give baseY itself. R is the space available, Q the content's extent, t and w the margins
// before and after it.
double DocxTableLayout_CellContentOffset(const DocxTableLayout* layout, const DocxTableFormat* format, int32_t row,
                                         int32_t cell, double baseY) {
  if (!layout || !format || !layout->rows || row < 0 || row >= layout->rowCount) return baseY;
  const DocxTableRowLayout& r = layout->rows[row];
  if (!r.cells || cell < 0 || cell >= r.cellCount) return baseY;
  const DocxTableCellLayout& c = r.cells[cell];
  double R = r.height, Q = c.height, t = 0, w = 0;
  // Margins enter the formula only for height rule 2, merged cells or turned text; otherwise t and
  // w stay 0.
  if (format->rowHeightRule == 2) {
    t = c.margins.top;
    w = c.margins.bottom;
  }
  if (c.vMergeState == 1 && c.mergedHeight > 0) {
    R = c.mergedHeight;
    Q = c.contentBottom;
    t = c.margins.top;
    w = c.margins.bottom;
  }
  // Turned text is aligned across the cell's width, so the width and side margins replace the
  // row's or merge's values. This has to follow the merge case to win over it.
  if (c.textDirection == 2 || c.textDirection == 4) {
    R = c.cellWidth;
    t = c.margins.left;
    w = c.margins.right;
  }
  double offset = 0;
  // With R 100, Q 40 and margins of 5 each, centring gives 30 - 5 = 25 and bottom alignment 60 -
  // 10 = 50.
  if (format->verticalAlignment == 1) offset = (R - Q) * 0.5 - t;
  else if (format->verticalAlignment == 2) offset = R - Q - (t + w);
  return baseY + offset;
}

// The length available to a line of text in the cell. Ordinary text gets the cell's width less the
// format's left and right margins; text directions 2 and 4 run along the height and use that where
// it is known, falling back to the same width.
double DocxTable_CellTextExtent(const DocxTableLayout* layout, const DocxTableFormat* format, int32_t row,
                                int32_t cell, double width) {
  if (!layout || !format || !layout->rows || row < 0 || row >= layout->rowCount) return 0;
  const DocxTableRowLayout& r = layout->rows[row];
  if (!r.cells || cell < 0 || cell >= r.cellCount) return 0;
  const DocxTableCellLayout& c = r.cells[cell];
  const double W = c.cellWidth - (format->cellMargins.right + format->cellMargins.left);
  if (format->textDirection != 2 && format->textDirection != 4) return W;
  if (c.vMergeState != 1) return format->rowHeightRule == 1 || format->rowHeightRule == 2 ? format->rowHeight : W;
  // During measuring the caller can supply the length for a merge's first cell, ahead of
  // mergedHeight; -1 means none was supplied.
  if (layout->measuring && width != -1) return width;
  return c.mergedHeight > 0 ? c.mergedHeight : W;
}

// Drops the space after a paragraph when contextual is 1 and the next paragraph has the same
// style. A node that is not a w:p gives 0, and a paragraph with none following keeps its space.
double DocxTable_ParagraphSpaceAfter(DocxNode node, int32_t contextual, const char* styleName, double spaceAfter) {
  using namespace docx_table_style_detail;
  const pugi::xml_node p(node);
  if (!IsNamed(p, "w:p")) return 0;
  if (contextual != 1) return spaceAfter;
  for (pugi::xml_node next = p.next_sibling(); next; next = next.next_sibling()) {
    // These elements end the search and keep the space; other siblings that are not paragraphs are
    // stepped over.
    if (IsNamed(next, "w:tbl") || IsNamed(next, "w:sdt") || IsNamed(next, "w:ins")) return spaceAfter;
    if (!IsNamed(next, "w:p")) continue;
    const pugi::xml_node pPr = next.child("w:pPr");
    if (!pPr) return spaceAfter;
    const pugi::xml_node style = pPr.child("w:pStyle");
    // A following paragraph that names no style matches only a current one without a style name.
    if (!style) return styleName && *styleName ? spaceAfter : 0;
    const pugi::xml_attribute val = style.attribute("w:val");
    if (!val) return spaceAfter;
    return styleName && std::strcmp(val.value(), styleName) == 0 ? 0 : spaceAfter;
  }
  return spaceAfter;
}
