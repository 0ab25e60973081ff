// Table rows on a page: row and cell shading, cell content with its
// vertical alignment and vertical text, nested tables, repeated header rows,
// and the cell borders that the shared table objects draw.
#include <cmath>
#include <cstring>

#include "DrawBorderSide.h"
#include "GraphicsTable.h"
#include "RtfFilter.h"
#include "RtfLoad.h"
#include "RtfTableLayout.h"
#include "vkdrw.h"
#include "vkkrn_memory.h"
#include "vkmatrix.h"
#include "vkstatus.h"

namespace {
// Cell borders are drawn in their styles (double, triple, waves, 3D) rather
// than as plain lines.
struct RtfBorderSideDrawerSetUp {
  RtfBorderSideDrawerSetUp() { DrawObjs_UseBorderSideDrawer(); }
};
// Exists for the side effect of its constructor, which runs once at static initialisation.
const RtfBorderSideDrawerSetUp kRtfBorderSideDrawerSetUp;

// Turns NaN and infinity into 0, so that one bad measure does not spread through the coordinates
// computed from it.
double DrawFin(double v) { return std::isfinite(v) ? v : 0.0; }

bool IsColor(uint32_t color) { return color != 0xFFFFFFFFu; }

// The fill calls report success as 1; this maps it to the status the rest of the code compares
// with and passes failures on unchanged.
int DrawOk(int status) { return status == 1 ? VK_SUCCESS : status; }

// The width is cut to whole units but kept at 1 or more, so a thin border stays visible: 0.4 gives
// 1 and 2.9 gives 2. A NaN width fails the test as well and gives no border. A nil colour is drawn
// as 0.
GraphicsCellBorder CellBorder(const RtfCellBorderLayout& side) {
  GraphicsCellBorder out{};
  if (!side.present || !(side.width > 0)) return out;
  out.present = 1;
  out.dashStyle = RtfTables_BorderKind(side.style);
  int32_t width = static_cast<int32_t>(side.width);
  out.width = width < 1 ? 1 : width;
  out.color = side.nil ? 0 : (side.color & 0xFFFFFFu);
  return out;
}

// Both ends are inclusive, and a lastLine of -1 means up to the paragraph's last line. The line
// numbers apply only to the paragraphs at the two ends; items between them are drawn whole.
struct CellRange {
  int32_t firstItem, firstLine, lastItem, lastLine;
  // The nested row pieces at the first and the last item, or null.
  const RtfRowSplit* firstNested;
  const RtfRowSplit* lastNested;
};

// The part of a cell that a page shows.
CellRange RangeOf(const RtfTableCell& cell, int32_t c, const RtfRowSplit* from, const RtfRowSplit* to) {
  // Starts as the whole cell and is then narrowed. `from` moves the start unless the cell is
  // fresh, that is, begins with this piece; if its content had already ended, firstItem becomes
  // itemCount and the drawing loop has nothing to do. `to` moves the end unless the content ends
  // in this piece.
  CellRange range{0, 0, cell.itemCount - 1, -1, nullptr, nullptr};
  if (from && c < from->cellCount && !from->cells[c].fresh) {
    const RtfCellSplit& s = from->cells[c];
    if (s.endsHere) range.firstItem = cell.itemCount;
    else {
      range.firstItem = s.item;
      range.firstLine = s.line;
      range.firstNested = s.nested;
    }
  }
  if (to && c < to->cellCount && !to->cells[c].endsHere) {
    range.lastItem = to->cells[c].item;
    range.lastLine = to->cells[c].line;
    range.lastNested = to->cells[c].nested;
  }
  return range;
}

// Height of the part of a paragraph drawn from line `first` to `last`.
double PartHeight(const RtfParaLayout* layout, int32_t first, int32_t last) {
  double h = RtfParaLayout_LinesHeight(layout, first, last);
  if (first == 0) h += layout->spaceBefore;
  if (last < 0 || last >= layout->lineCount - 1) h += layout->spaceAfter;
  return DrawFin(h);
}

// Takes x and y as page coordinates, while the paragraph and row calls expect offsets from the
// left margin and the top of the body, hence the subtractions. Items are stacked by advancing y,
// and the first failure ends the loop.
int DrawCellContent(RtfDocument* document, RtfPageRenderContext* c, const RtfTableCell& cell,
                    const CellRange& range, double x, double y) {
  int status = VK_SUCCESS;
  for (int32_t i = range.firstItem; i <= range.lastItem && i < cell.itemCount && status == VK_SUCCESS; ++i) {
    const RtfContentItem& item = cell.items[i];
    if (item.kind == kRtfItemParagraph && item.paragraph) {
      const auto* layout = static_cast<const RtfParaLayout*>(item.paragraph->layout);
      if (!layout || item.paragraph->deleted) continue;
      const int32_t first = i == range.firstItem ? range.firstLine : 0;
      const int32_t last = i == range.lastItem ? range.lastLine : -1;
      // The split left no line of this paragraph for this page. A paragraph without lines is let
      // through, as it can still add its spacing.
      if (first >= layout->lineCount && layout->lineCount > 0) continue;
      const RtfParaSplit split{first, last, 0, 0, 0, 0};
      status = RtfLoad_DrawParagraph(document, c, item.paragraph, &split, 0, x - c->leftMargin, y - c->topOfBody);
      // A framed paragraph stands outside the flow, so what follows does not move down for it.
      if (!layout->isFramed) y += PartHeight(layout, first, last);
    } else if (item.kind == kRtfItemRow && item.row) {
      double drawn = 0;
      const int32_t saved = c->measuring;
      // Nested rows are indexed within the cell's items, while pageLastRow is compared with rows
      // of the outer list. The flag keeps DrawCell from mixing the two; the raised depth keeps a
      // nested table from being placed as a floating one and bounds the recursion.
      c->measuring = 1;
      ++c->tableDepth;
      const RtfRowSplit* from = i == range.firstItem ? range.firstNested : nullptr;
      const RtfRowSplit* to = i == range.lastItem ? range.lastNested : nullptr;
      status = RtfTables_DrawRow(document, c, cell.items, i, cell.itemCount, from, to, x - c->leftMargin,
                                 y - c->topOfBody, from ? 1 : 0, &drawn);
      --c->tableDepth;
      c->measuring = saved;
      y += drawn;
    }
  }
  return status;
}

// Works in a fixed order: shading, then the border block, then the content, so that text lies on
// its fill. The borders are only handed over here. A row piece uses the height of that piece, not
// that of a vertical merge.
int DrawCell(RtfDocument* document, RtfPageRenderContext* c, GraphicsCell* shared, const RtfContentItem* items,
             int32_t count, int32_t index, int32_t ci, const RtfRowSplit* from, const RtfRowSplit* to, double x,
             double y, double rowHeight) {
  const RtfTableRow* row = items[index].row;
  const auto* rl = static_cast<const RtfRowLayout*>(row->layout);
  const RtfTableCell& cell = row->cells[ci];
  const auto* cl = static_cast<const RtfCellLayout*>(cell.layout);
  if (!cl) return VK_SUCCESS;
  const RtfCellProps& cp = cell.cellDef;
  const bool piece = from || to;
  double height = rowHeight;
  if (cp.vMergeFirst && !cp.vMerged && cp.vMergeSpan > 1 && !piece)
    height = RtfTables_MergedHeight(items, count, index, ci, c->measuring ? -1 : c->pageLastRow);
  int status = VK_SUCCESS;
  c->background = 0;
  if (!cp.vMerged) {
    // Both 0xFFFFFFFF and 0 count as no background here. If the cell has shading too, that is
    // painted second, covers this fill and becomes the recorded background.
    if (IsColor(cp.patternBackground) && cp.patternBackground != 0) {
      const uint32_t color = cp.patternBackground | 0xFF000000u;
      status = DrawOk(RtfLoad_FillRect(c, color, x, y, cl->width, height));
      c->background = color;
    }
    if (status == VK_SUCCESS && cp.shading > 0 && cp.shading <= 10000) {
      const uint32_t color = RtfTables_ShadingColor(cp.shading, cp.patternColor);
      status = DrawOk(RtfLoad_FillRect(c, color, x, y, cl->width, height));
      c->background = color;
    }
  }
  if (status != VK_SUCCESS) return status;
  // The border block; the cell draws it when the row is released.
  GraphicsCellProperties props{};
  props.x = x;
  props.y = y;
  props.width = cl->width;
  props.height = height;
  props.topMargin = cl->paddingTop;
  props.bottomMargin = cl->paddingBottom;
  props.leftMargin = cl->paddingLeft;
  props.rightMargin = cl->paddingRight;
  props.borders[kCellBorderTop] = CellBorder(cl->borderTop);
  props.borders[kCellBorderBottom] = CellBorder(cl->borderBottom);
  props.borders[kCellBorderLeft] = CellBorder(cl->borderLeft);
  props.borders[kCellBorderRight] = CellBorder(cl->borderRight);
  // A merge cut by the page end closes with its deferred bottom border.
  if (cl->deferredBottom && !c->measuring && c->pageLastRow == index && (cp.vMerged || cp.vMergeFirst)) {
    // ResolveCellBorders clears `present` on a deferred border but keeps its width, style and
    // colour, so setting the flag on a copy brings the border back without changing the layout.
    RtfCellBorderLayout bottom = cl->borderBottom;
    bottom.present = 1;
    props.borders[kCellBorderBottom] = CellBorder(bottom);
  }
  props.borders[kCellBorderLeft].outerEdge = ci == 0;
  props.borders[kCellBorderRight].outerEdge = ci == row->cellCount - 1;
  props.borders[kCellBorderTop].outerEdge = row->firstRow;
  props.borders[kCellBorderBottom].outerEdge = row->lastRow;
  if (shared) shared->SetProperties(&props);
  // A cell that continues a merge stops after its fill-free border block; content and shading come
  // from the merge's first cell, which is drawn over the height of the merged rows.
  if (cp.vMerged) return Rtf_StatusCheck(c->status);
  // Content origin, vertical alignment and vertical text.
  const CellRange range = RangeOf(cell, ci, from, to);
  double cx = x + cl->borderLeft.width / 2 + cl->paddingLeft;
  double cy = y + rl->topBorderPart + cl->paddingTop;
  const bool vertical = cp.textFlow == 1 || cp.textFlow == 2;
  // Pieces and vertical text stay at the top. With height 100, content 40, top border part 2 and
  // paddings of 5, cy starts at y + 7; centring adds 30 - 5 and gives y + 32, while bottom
  // alignment adds 48 and gives y + 55, which leaves the bottom padding free.
  if (!piece && !vertical) {
    if (cp.vAlign == 1) cy += (height - cl->contentHeight) / 2 - cl->paddingTop;
    else if (cp.vAlign == 2) cy += height - cl->contentHeight - (cl->paddingTop + cl->paddingBottom) - rl->topBorderPart;
    // Content taller than the cell would otherwise start above it, in the row before.
    if (cy < y) cy = y;
  }
  // An exact row height cuts off what does not fit.
  const bool clip = row->rowProps.height < 0;
  if (clip) {
    const vkdrw::RectD box{x, y, cl->width, height};
    c->engine->SetClipRect(&box, 1);
  }
  if (!vertical) {
    // Pictures wider than the cell are cut at its edges.
    const int32_t outerClip = c->cellClip;
    // Nested tables come back into DrawCell and set these fields for their own cells, so the outer
    // values are kept on the stack and put back after the content.
    const double outerX = c->cellClipX, outerWidth = c->cellClipWidth;
    c->cellClip = 1;
    c->cellClipX = x;
    c->cellClipWidth = cl->width;
    status = DrawCellContent(document, c, cell, range, DrawFin(cx), DrawFin(cy));
    c->cellClip = outerClip;
    c->cellClipX = outerX;
    c->cellClipWidth = outerWidth;
  } else if (!from || from->cells[ci].fresh) {
    // Lines run along the cell's height: down for \cltxtbrl, up for \cltxbtlr.
    VK_MATRIX saved;
    V_Matrix_Identity(&saved);
    c->engine->GetTransform(&saved);
    VK_MATRIX rotation;
    V_Matrix_Identity(&rotation);
    double ox, oy;
    if (cp.textFlow == 1) {
      // The pivot is the inner top right corner. After the quarter turn text runs down and further
      // lines stack to the left.
      ox = x + cl->width - cl->paddingRight;
      oy = y + cl->paddingTop;
      V_Matrix_RotateAt(&rotation, 90, ox, oy);
    } else {
      // The pivot is the inner bottom left corner. Text runs up and further lines stack to the
      // right.
      ox = x + cl->paddingLeft;
      oy = y + height - cl->paddingBottom;
      V_Matrix_RotateAt(&rotation, -90, ox, oy);
    }
    VK_MATRIX turned = saved;
    // The rotation is applied before the page's own transform, because the pivot is given in page
    // coordinates that are not yet transformed.
    V_Matrix_Prepend(&turned, &rotation);
    c->engine->SetTransform(&turned);
    status = DrawCellContent(document, c, cell, range, DrawFin(ox), DrawFin(oy));
    c->engine->ResetTransform();
    c->engine->SetTransform(&saved);
  }
  if (clip) c->engine->ResetClip();
  c->background = 0;
  if (status != VK_SUCCESS) return status;
  return Rtf_StatusCheck(c->status);
}
}  // namespace

// Mixes the pattern colour with white: `shading` counts ten-thousandths, and the missing share is
// added to each channel and capped at 255. A shading of 2500 with no pattern colour lifts 0 by
// 191.25 and gives 0xFFBFBFBF; 10000 leaves the pattern colour as it is.
uint32_t RtfTables_ShadingColor(int32_t shading, uint32_t patternColor) {
  const uint32_t base = patternColor == 0xFFFFFFFFu ? 0 : patternColor;
  const double lift = (1 - shading / 10000.0) * 255;
  uint32_t color = 0xFF000000u;
  for (int shift = 0; shift < 24; shift += 8) {
    const double v = ((base >> shift) & 0xFF) + lift;
    color |= static_cast<uint32_t>(v > 255 ? 255 : v < 0 ? 0 : v) << shift;
  }
  return color;
}

// Weighs the channels by perceived brightness, with red in the lowest byte, and ignores alpha.
// Full red scores about 54 and gets black text; full blue scores about 18 and gets white.
uint32_t RtfTables_AutoTextColor(uint32_t background) {
  const double r = background & 0xFF, g = (background >> 8) & 0xFF, b = (background >> 16) & 0xFF;
  return 0.2126 * r + 0.7152 * g + 0.0722 * b >= 50 ? 0xFF000000u : 0xFFFFFFFFu;
}

// Draws one row, or the piece of it between `from` and `to`, at x and y relative to the margin and
// body top. drawnHeight tells the caller how far to advance; it stays 0 for a deleted or
// unmeasured row and beyond the nesting limit, which are not errors.
int RtfTables_DrawRow(RtfDocument* document, RtfPageRenderContext* c, const RtfContentItem* items, int32_t index,
                      int32_t count, const RtfRowSplit* from, const RtfRowSplit* to, double x, double y,
                      int32_t continuation, double* drawnHeight) {
  *drawnHeight = 0;
  const RtfTableRow* row = items[index].row;
  const auto* rl = row ? static_cast<const RtfRowLayout*>(row->layout) : nullptr;
  if (!row || row->deleted || !rl || c->tableDepth >= kRtfMaxTableDepth) return VK_SUCCESS;
  int status = VK_SUCCESS;
  const double ox = c->leftMargin + x;
  double oy = c->topOfBody + y;
  if (from && continuation && from->headerRows > 0) {
    status = RtfTables_DrawHeaderRows(document, c, from, items, count, x, y);
    if (status != VK_SUCCESS) return status;
    oy += from->headerHeight;
    *drawnHeight += from->headerHeight;
  }
  // A piece that ends on this page has its height in `to`, the closing piece has it in `from`, and
  // an unsplit row uses its measured height.
  const double height = DrawFin(to ? to->height : from ? from->height : rl->height);
  // A floating (positioned) table stands at its computed place, its rows one
  // below the other, and takes no height of the flow.
  double rowOrigin = ox;
  const int32_t first = RtfTables_FirstRowIndex(items, index);
  const auto* fl = items[first].row ? static_cast<const RtfRowLayout*>(items[first].row->layout) : nullptr;
  // The computed place is stored on the table's first row alone, so every row looks it up there.
  // Nested tables stay in the flow of their cell.
  const bool floating = fl && fl->positioned && c->tableDepth == 0;
  if (floating) {
    rowOrigin = c->leftMargin + fl->positionX;
    oy = c->topOfBody + fl->positionY;
    for (int32_t k = first; k < index; ++k) oy += RtfTables_RowHeight(items[k].row);
    oy = DrawFin(oy);
  }
  const double cellsX = rowOrigin + rl->rowX + rl->alignOffset;
  GraphicsTable* table = GraphicsTable_Create(__LINE__, __FILE__, c->engine);
  if (!table) return VK_ERR_NO_MEMORY;
  GraphicsTableGeometry geometry{row->rowProps.tableRtl || row->rowProps.rowRtl ? 1 : 0, 0, cellsX, oy, rl->width, height};
  table->SetGeometry(&geometry);
  table->Open();
  GraphicsRow* shared = nullptr;
  if (table->AddRows(1) == 1) shared = table->GetRow(0);
  if (!shared) {
    table->Close();
    GraphicsTable_Free(__LINE__, __FILE__, table);
    return VK_ERR_NO_MEMORY;
  }
  GraphicsRowGeometry rowGeometry{{rl->height, rl->topBorderPart, rl->bottomBorderPart}};
  shared->Open();
  shared->SetGeometry(&rowGeometry);
  // A failure here does not return at once: the status skips the drawing below, and the row still
  // reaches the common release of the shared table.
  if (row->cellCount > 0 && shared->AddCells(row->cellCount) != 1) status = VK_ERR_NO_MEMORY;
  // Row shading under the cells.
  if (status == VK_SUCCESS) {
    if (IsColor(row->rowProps.patternBackground) && row->rowProps.patternBackground != 0) {
      status = DrawOk(RtfLoad_FillRect(c, row->rowProps.patternBackground | 0xFF000000u, cellsX, oy, rl->width, height));
    } else if (row->rowProps.shading > 0 && row->rowProps.shading <= 10000) {
      // Row shading ignores the pattern colour and gives a plain grey. A shading of 5000 makes
      // 127.5, cut to 127, and the multiplication copies it into all three channels as 0xFF7F7F7F.
      const uint32_t v = static_cast<uint32_t>(std::trunc((1 - row->rowProps.shading / 10000.0) * 255));
      status = DrawOk(RtfLoad_FillRect(c, 0xFF000000u | v * 0x010101u, cellsX, oy, rl->width, height));
    }
  }
  double cellX = cellsX;
  for (int32_t ci = 0; ci < row->cellCount && row->cells && status == VK_SUCCESS; ++ci) {
    const RtfTableCell& cell = row->cells[ci];
    // A cell merged away takes no width, so cellX stays where it is for the next one.
    if (cell.mergedAway || !cell.layout) continue;
    GraphicsCell* sharedCell = shared->GetCell(ci);
    if (sharedCell) sharedCell->Open();
    status = DrawCell(document, c, sharedCell, items, count, index, ci, from, to, cellX, oy, height);
    cellX += static_cast<const RtfCellLayout*>(cell.layout)->width;
  }
  // Closing the cells draws their borders over every cell's content.
  shared->ClearCells();
  table->Close();
  GraphicsTable_Free(__LINE__, __FILE__, table);
  c->background = 0;
  // The height of repeated header rows has been added above; a floating table adds nothing of its
  // own row.
  if (!floating) *drawnHeight += height;
  if (status != VK_SUCCESS) return status;
  return Rtf_StatusCheck(c->status);
}

// Draws the header rows whole, one below the other, on a page that continues a table. Passing no
// split and a continuation of 0 keeps DrawRow from repeating the headers again from within.
int RtfTables_DrawHeaderRows(RtfDocument* document, RtfPageRenderContext* c, const RtfRowSplit* split,
                             const RtfContentItem* items, int32_t count, double x, double y) {
  if (!split || split->headerRows <= 0 || split->firstHeaderRow < 0) return VK_SUCCESS;
  int status = VK_SUCCESS;
  for (int32_t k = split->firstHeaderRow; k < split->firstHeaderRow + split->headerRows && k < count && status == VK_SUCCESS; ++k) {
    if (items[k].kind != kRtfItemRow) continue;
    double drawn = 0;
    status = RtfTables_DrawRow(document, c, items, k, count, nullptr, nullptr, x, y, 0, &drawn);
    y += drawn;
  }
  return status;
}
