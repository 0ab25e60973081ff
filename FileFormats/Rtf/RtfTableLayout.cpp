// The measure of table rows and cells: widths from \cellx, paddings and
// spacings, cell borders, the content of every cell, row heights with
// \trrh and the border parts, vertical merges and the place of a
// positioned table.
#include "RtfTableLayout.h"

#include <cmath>
#include <cstring>

#include "RtfFilter.h"
#include "RtfMemory.h"
#include "vkstatus.h"

namespace {
constexpr double kTableTwips = 1440.0;

// A missing resolution falls back to 150 pixels per inch, so the divisions by twips still give a
// usable scale: 1440 twips become 150 pixels.
double TableRes(const RtfLayoutContext* context) {
  return context->layoutResolution > 0 ? context->layoutResolution : 150.0;
}

double TableFin(double v) { return std::isfinite(v) ? v : 0.0; }

// A width of unit 3 (twips) in pixels, else the fallback.
double Twips(int16_t value, int16_t unit, double fallback, double r) {
  return unit == 3 ? value * r : fallback;
}

// A cell value: twips, fiftieths of a percent of the row default, or the
// row default.
double CellValue(int16_t value, int16_t unit, double rowDefault, double r) {
  // With unit 2, 5000 stands for the full row default: a value of 2500 on a default of 20 pixels
  // gives 10. Any unit other than 2 or 3 takes the default unchanged.
  if (unit == 3) return value * r;
  if (unit == 2) return TableFin(rowDefault * value / 5000.0);
  return rowDefault;
}

// `nil` is only ever set here, never cleared, so a flag derived earlier from the row's borders
// survives. A border that does not show gets width 0 and thus takes no room in the row height.
void SetBorder(RtfCellBorderLayout* side, const RtfBorder& border, double r) {
  side->present = RtfBorder_Shows(border) ? 1 : 0;
  side->width = side->present ? TableFin(border.width * r) : 0;
  if (side->width < 0) side->width = 0;
  side->style = border.style;
  side->color = border.color;
  if (border.present && border.color == 0) side->nil = 1;
}

// True for the first cell of a merge that still has rows below. Such a cell must not stretch its
// own row, because its content may spread over the rows that follow.
bool MergeContinues(const RtfTableCell& cell, bool lastRow) {
  return cell.cellDef.vMergeFirst && !cell.cellDef.vMerged && cell.cellDef.vMergeSpan > 1 && !lastRow;
}

// The cell of `row` that continues the column of right edge `edge` near
// index `at`, or null.
const RtfTableCell* CellAtEdge(const RtfTableRow* row, int32_t at, int32_t edge) {
  // Rows of one table can have different cell counts, so columns are matched by the right edge in
  // twips and not by index. The same index is tried first because it usually fits; the scan
  // handles the shifted rows.
  if (!row || !row->cells) return nullptr;
  if (at >= 0 && at < row->cellCount && row->cells[at].cellDef.right == edge) return &row->cells[at];
  for (int32_t i = 0; i < row->cellCount; ++i)
    if (row->cells[i].cellDef.right == edge) return &row->cells[i];
  return nullptr;
}

// The context fields that measuring a cell's content overwrites. SaveMeasure fills this by
// position, so the order of the members here must match its list, and a new field belongs in
// RestoreMeasure as well.
struct SavedMeasure {
  double curY, curX, prevSpaceAfter;
  int16_t prevStyle, nextStyle;
  int32_t prevIsList, nextIsList, firstInCell, lastInCell, inCellMeasure, curItem;
};

SavedMeasure SaveMeasure(const RtfLayoutContext* c) {
  return SavedMeasure{c->curY,       c->curX,       c->prevSpaceAfter, c->prevStyle,     c->nextStyle,
                      c->prevIsList, c->nextIsList, c->firstInCell,    c->lastInCell,    c->inCellMeasure,
                      c->curItem};
}

void RestoreMeasure(RtfLayoutContext* c, const SavedMeasure& s) {
  c->curY = s.curY;
  c->curX = s.curX;
  c->prevSpaceAfter = s.prevSpaceAfter;
  c->prevStyle = s.prevStyle;
  c->nextStyle = s.nextStyle;
  c->prevIsList = s.prevIsList;
  c->nextIsList = s.nextIsList;
  c->firstInCell = s.firstInCell;
  c->lastInCell = s.lastInCell;
  c->inCellMeasure = s.inCellMeasure;
  c->curItem = s.curItem;
}
}  // namespace

// A style outside 0 to 29 gives kind 0 instead of reading past the table.
int32_t RtfTables_BorderKind(int32_t style) {
  static const int8_t kKinds[30] = {0,  0,  0,  7,  2,  1,  0,  1,  0,  0,  3,  4,  23, 5,  22,
                                    8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 24, 20, 21};
  return style >= 0 && style < 30 ? kKinds[style] : 0;
}

// Releases the row's own measure only. The layouts of its cells stay and are reused and cleared by
// RtfTables_LayoutCell at the next measure.
void RtfRowLayout_Free(RtfTableRow* row) {
  if (!row) return;
  RtfMem_Free(row->layout, __LINE__);
  row->layout = nullptr;
}

// An unmeasured or null row counts as 0, so callers can add up rows without checking each.
double RtfTables_RowHeight(const RtfTableRow* row) {
  const auto* layout = row ? static_cast<const RtfRowLayout*>(row->layout) : nullptr;
  return layout ? layout->height : 0.0;
}

// The height an item takes in the flow. Framed paragraphs and items not yet measured count as 0.
double RtfPageCalc_ItemHeight(const RtfContentItem& item) {
  if (item.kind == kRtfItemRow) return RtfTables_RowHeight(item.row);
  if (item.kind != kRtfItemParagraph || !item.paragraph) return 0;
  const auto* layout = static_cast<const RtfParaLayout*>(item.paragraph->layout);
  if (!layout || layout->isFramed) return 0;
  return TableFin(layout->spaceBefore + layout->wrapOffset + layout->textHeight + layout->spaceAfter);
}

// Goes back from `index` to the row that opens the table. For a paragraph followed by three rows,
// index 3 gives 1, even if no row carries the firstRow flag.
int32_t RtfTables_FirstRowIndex(const RtfContentItem* items, int32_t index) {
  int32_t i = index;
  // The row before knows its table's first row once it was measured.
  if (i > 0 && items[i].kind == kRtfItemRow && items[i].row && !items[i].row->firstRow &&
      items[i - 1].kind == kRtfItemRow && items[i - 1].row && !items[i - 1].row->lastRow && items[i - 1].row->layout) {
    // Taking the stored index spares a walk over all earlier rows for each new one, which would
    // grow with the square of the row count. The range check falls back to the walk for a value
    // that cannot be right.
    const int32_t known = static_cast<const RtfRowLayout*>(items[i - 1].row->layout)->tableFirst;
    if (known >= 0 && known < i) return known;
  }
  // The walk ends at a row flagged as first, behind a row flagged as last, or at an item that is
  // not a row.
  while (i > 0 && items[i].kind == kRtfItemRow && items[i].row && !items[i].row->firstRow &&
         items[i - 1].kind == kRtfItemRow && items[i - 1].row && !items[i - 1].row->lastRow)
    --i;
  return i;
}

// The flag alone is not enough: a row also closes its table when the list ends, when something
// other than a row follows, or when the next row opens a new table.
int32_t RtfTables_IsLastRow(const RtfContentItem* items, int32_t count, int32_t index) {
  const RtfTableRow* row = items[index].row;
  if (!row || row->lastRow || index + 1 >= count) return 1;
  const RtfContentItem& next = items[index + 1];
  return next.kind != kRtfItemRow || !next.row || next.row->firstRow ? 1 : 0;
}

// Runs in a fixed order: the sides are cleared, the row's borders give the nil flags, the cell's
// own borders fill in the rest, and then vertical merges hide the sides that lie inside them.
void RtfTables_ResolveCellBorders(const RtfTableRow* row, const RtfTableCell* cell, int32_t index,
                                  double resolution, RtfCellLayout* layout) {
  const double r = resolution / kTableTwips;
  const RtfRowProps& rp = row->rowProps;
  const RtfCellProps& cp = cell->cellDef;
  const bool first = row->firstRow != 0, last = row->lastRow != 0;
  const bool firstCell = index == 0, lastCell = index == row->cellCount - 1;
  // Table defaults give only the colour-nil flags.
  const RtfBorder& top = first ? rp.borderTop : rp.borderInsideH;
  const RtfBorder& bottom = last && first ? rp.borderBottom : rp.borderInsideH;
  const RtfBorder& left = firstCell && row->cellCount > 1 ? rp.borderLeft : rp.borderInsideV;
  const RtfBorder& right = lastCell ? rp.borderRight : rp.borderInsideV;
  layout->borderTop = RtfCellBorderLayout{};
  layout->borderBottom = RtfCellBorderLayout{};
  layout->borderLeft = RtfCellBorderLayout{};
  layout->borderRight = RtfCellBorderLayout{};
  layout->borderTop.nil = top.present && top.color == 0;
  layout->borderBottom.nil = bottom.present && bottom.color == 0;
  layout->borderLeft.nil = left.present && left.color == 0;
  layout->borderRight.nil = right.present && right.color == 0;
  SetBorder(&layout->borderTop, cp.borderTop, r);
  SetBorder(&layout->borderBottom, cp.borderBottom, r);
  SetBorder(&layout->borderLeft, cp.borderLeft, r);
  SetBorder(&layout->borderRight, cp.borderRight, r);
  layout->deferredTop = layout->deferredBottom = 0;
  // Hides the bottom border but keeps its width and style. The row height still counts it through
  // deferredBottom, and the drawing can bring it back where a page cuts the merge.
  auto deferBottom = [&]() {
    if (layout->borderBottom.present) layout->deferredBottom = 1;
    layout->borderBottom.present = 0;
  };
  if (cp.vMergeFirst && !cp.vMerged && cp.vMergeSpan > 1) deferBottom();
  // A continuing cell loses its top border, which would cross the merged area. Its bottom border
  // stays only where the merge ends or the table does.
  if (cp.vMerged) {
    if (layout->borderTop.present) layout->deferredTop = 1;
    layout->borderTop.present = 0;
    if (!cp.vMergeEnd && !last) deferBottom();
  }
}

// The result is relative to the left margin, which is why page references subtract it. A table 400
// wide, right-aligned to a page of 1275 with a margin of 150 and no offset, lands at 1275 - 400 -
// 150 = 725.
double RtfTables_PlaceX(const RtfLayoutContext* context, const RtfRowProps* p, double width, double columnX) {
  const double r = TableRes(context) / kTableTwips;
  double o = p->x * r;
  // A negative offset is held in a field of its own and counts only while the plain one is 0.
  if (p->x == 0 && p->negX < 0) o = p->negX * r;
  const double cw = context->columnWidth, pw = context->pageWidth, lm = context->leftMargin;
  // References: 0 column, 1 margin, 2 page; alignments 0 left, 1 right, 2 centre, 3 inside, 4 outside.
  double x;
  if (p->hAlign == 2) {
    x = p->hRef == 2 ? o + pw / 2 - width / 2 - lm : cw / 2 - width / 2 + o + (p->hRef == 0 ? columnX : 0);
  } else if (p->hAlign == 1) {
    x = p->hRef == 2 ? o + pw - width - lm : cw - width + o + (p->hRef == 0 ? columnX : 0);
  } else {
    x = p->hRef == 2 ? o - lm : o + (p->hRef == 0 ? columnX : 0);
  }
  return TableFin(x);
}

// The result is relative to the top of the body. A table 200 high, centred on a page of 1650 with
// the body at 150, lands at 825 - 100 - 150 = 575. Paragraph references start from flowY, the
// place the table would have had in the flow.
double RtfTables_PlaceY(const RtfLayoutContext* context, const RtfRowProps* p, double height, double flowY) {
  const double r = TableRes(context) / kTableTwips;
  double o = p->y * r;
  if (p->y == 0 && p->negY < 0) o = p->negY * r;
  const double ph = context->pageHeight, bt = context->bodyTop, bh = context->bodyHeight;
  // References: 0 margin, 1 paragraph, 2 page; alignments 0 top, 1 bottom, 2 centre.
  double y;
  if (p->vAlign == 1) {
    y = p->vRef == 1 ? flowY - height + o : p->vRef == 2 ? ph - height - bt + o : bh - height + o;
  } else if (p->vAlign == 2) {
    y = p->vRef == 1 ? flowY - height / 2 + o : p->vRef == 2 ? ph / 2 - height / 2 - bt + o : bh / 2 - height / 2 + o;
  } else {
    y = p->vRef == 1 ? flowY + o : p->vRef == 2 ? o - bt : o;
  }
  return TableFin(y);
}

// Measures one cell into its layout. LayoutRow must have created the row's layout and set its
// defaults, and must call this from left to right, since each cell starts where the one before
// left rl->x.
int RtfTables_LayoutCell(RtfDocument* document, RtfLayoutContext* context, RtfContentItem* items, int32_t count,
                         RtfTableRow* row, int32_t cellIndex, double fixedHeight) {
  (void)items;
  (void)count;
  (void)fixedHeight;
  auto* rl = static_cast<RtfRowLayout*>(row->layout);
  if (!rl || cellIndex < 0 || cellIndex >= row->cellCount) return VK_ERR_INVALID_PARAMETER;
  RtfTableCell& cell = row->cells[cellIndex];
  auto* cl = static_cast<RtfCellLayout*>(cell.layout);
  if (!cl) {
    cl = RtfMem_New<RtfCellLayout>(__LINE__);
    if (!cl) return RtfMem_Failed(sizeof(RtfCellLayout));
    cell.layout = cl;
  }
  // A layout kept from an earlier measure is cleared, so no old merge height or deferred flag
  // carries over.
  std::memset(cl, 0, sizeof *cl);
  const double r = TableRes(context) / kTableTwips;
  const RtfCellProps& cp = cell.cellDef;
  cl->left = rl->x;
  // The file gives right edges, not widths, so rl->x serves as the running edge. At 150 pixels per
  // inch, edges of 1440 and 4320 twips are 150 and 450, which makes the second cell 300 wide.
  rl->x = TableFin(cp.right * r);
  RtfTables_ResolveCellBorders(row, &cell, cellIndex, TableRes(context), cl);
  // \clpadt is the left padding and \clpadl the top one, as Word writes them.
  cl->paddingLeft = CellValue(cp.padding[0], cp.padding[1], rl->paddingLeft, r);
  cl->paddingTop = CellValue(cp.padding[2], cp.padding[3], rl->paddingTop, r);
  cl->paddingBottom = CellValue(cp.padding[4], cp.padding[5], rl->paddingBottom, r);
  cl->paddingRight = CellValue(cp.padding[6], cp.padding[7], rl->paddingRight, r);
  cl->spacingLeft = CellValue(cp.spacing[0], cp.spacing[1], rl->spacingLeft, r);
  cl->spacingTop = CellValue(cp.spacing[2], cp.spacing[3], rl->spacingTop, r);
  cl->spacingBottom = CellValue(cp.spacing[4], cp.spacing[5], rl->spacingBottom, r);
  cl->spacingRight = CellValue(cp.spacing[6], cp.spacing[7], rl->spacingRight, r);
  cl->width = TableFin(rl->x - cl->left);
  // Right edges that run backwards would give a negative width.
  if (cl->width < 0) cl->width = 0;
  cl->contentWidth = cl->width - cl->paddingLeft - cl->paddingRight;
  const double halfBorders = (cl->borderLeft.width + cl->borderRight.width) / 2;
  // Autofit can widen a cell to its measured content but does not narrow it, and it leaves cells
  // with a preferred width of their own alone. The paddings and half of each side border are added
  // because the content needs its width inside them.
  if (row->rowProps.autofit && cp.preferredWidthUnit == 0 && context->autofitWidths &&
      cellIndex < context->autofitCount && context->autofitWidths[cellIndex] > 0) {
    const double least = context->autofitWidths[cellIndex] + 0.05 + halfBorders + cl->paddingLeft + cl->paddingRight;
    if (cl->width < least) cl->width = least;
    cl->contentWidth = cl->width - cl->paddingLeft - cl->paddingRight - halfBorders;
  }
  // Written as a negation so that NaN is caught too; the line breaking gets a width of at least 1.
  if (!(cl->contentWidth > 1)) cl->contentWidth = 1;
  cl->contentWidth = TableFin(cl->contentWidth);
  // Vertical text lays its lines along the row's height.
  const bool vertical = cp.textFlow == 1 || cp.textFlow == 2;
  double lineWidth = cl->contentWidth;
  if (vertical) {
    // The height is negative for an exact row, hence the absolute value. A row without a set
    // height falls back to the content width.
    const double h = std::fabs(row->rowProps.height * r);
    lineWidth = h > 1 ? h : cl->contentWidth;
  }
  // The cell's content.
  const SavedMeasure saved = SaveMeasure(context);
  // The cell starts afresh: spacing and style of the paragraph before the table must not influence
  // its first paragraph.
  context->inCellMeasure = 1;
  context->prevSpaceAfter = 0;
  context->prevStyle = -1;
  int status = VK_SUCCESS;
  double content = 0;
  int32_t counted = cell.itemCount;
  // With hideMark a closing paragraph without text is still measured, so that it has a layout for
  // drawing, but its height is left out of the cell.
  if (cp.hideMark && counted > 0 && cell.items[counted - 1].kind == kRtfItemParagraph &&
      cell.items[counted - 1].paragraph && cell.items[counted - 1].paragraph->runCount <= 1 &&
      (cell.items[counted - 1].paragraph->runCount == 0 || !cell.items[counted - 1].paragraph->runs[0].text))
    --counted;
  for (int32_t i = 0; i < cell.itemCount && status == VK_SUCCESS; ++i) {
    RtfContentItem& item = cell.items[i];
    // Each item is measured at its real vertical position, the row's start plus the content
    // stacked so far.
    context->curY = saved.curY + content;
    if (item.kind == kRtfItemParagraph && item.paragraph) {
      context->firstInCell = i == 0;
      context->lastInCell = i == cell.itemCount - 1;
      context->nextStyle = i + 1 < cell.itemCount && cell.items[i + 1].kind == kRtfItemParagraph && cell.items[i + 1].paragraph
                               ? cell.items[i + 1].paragraph->props.style
                               : -1;
      context->prevIsList = i > 0 && cell.items[i - 1].kind == kRtfItemParagraph && cell.items[i - 1].paragraph &&
                            cell.items[i - 1].paragraph->props.hasList;
      context->nextIsList = i + 1 < cell.itemCount && cell.items[i + 1].kind == kRtfItemParagraph &&
                            cell.items[i + 1].paragraph && cell.items[i + 1].paragraph->props.hasList;
      context->curItem = i;
      status = RtfPageCalc_MeasureParagraph(document, context, item.paragraph, lineWidth);
      if (status != VK_SUCCESS) break;
      const auto* pl = static_cast<const RtfParaLayout*>(item.paragraph->layout);
      if (pl && !pl->isFramed && i < counted) content += TableFin(pl->spaceBefore + pl->textHeight + pl->spaceAfter);
      if (pl) context->prevSpaceAfter = pl->spaceAfter;
      context->prevStyle = item.paragraph->props.style;
    } else if (item.kind == kRtfItemRow && item.row) {
      ++context->tableDepth;
      // A nested table gets the content width of this cell as its available width; its rows
      // recurse back into this function for their own cells.
      status = RtfTables_LayoutRow(document, context, cell.items, i, cell.itemCount, item.row, cl->contentWidth);
      --context->tableDepth;
      if (status != VK_SUCCESS) break;
      content += RtfTables_RowHeight(item.row);
      context->prevSpaceAfter = 0;
    }
  }
  // Stands before the status check so that the context is restored after a failure as well.
  RestoreMeasure(context, saved);
  if (status != VK_SUCCESS) return status;
  cl->contentHeight = TableFin(content);
  // Lines of vertical text run along the row's height, so their stacked height must not make the
  // row taller.
  cl->totalHeight = cl->paddingTop + (vertical ? 0 : cl->contentHeight) + cl->paddingBottom;
  return VK_SUCCESS;
}

// Gives the closing cell of a vertical merge the height that the rows above did not provide. With
// first-cell content of 120 over rows of 40 and 30, 50 are still needed; a closing cell of 20 gets
// extraHeight 30 and grows to 50. The rows above must have been measured already.
int RtfTables_MergeHeights(RtfDocument* document, RtfLayoutContext* context, RtfContentItem* items,
                           int32_t index) {
  (void)document;
  (void)context;
  RtfTableRow* row = items[index].row;
  if (!row || !row->cells) return VK_SUCCESS;
  const int32_t first = RtfTables_FirstRowIndex(items, index);
  for (int32_t c = 0; c < row->cellCount; ++c) {
    RtfTableCell& cell = row->cells[c];
    auto* cl = static_cast<RtfCellLayout*>(cell.layout);
    if (!cl || !cell.cellDef.vMerged || cell.mergedAway) continue;
    // The demand is settled once, in the row that ends the merge; the table's last row ends an
    // open merge too.
    if (!cell.cellDef.vMergeEnd && !row->lastRow) continue;
    const int32_t edge = cell.cellDef.right;
    double sum = 0;
    for (int32_t k = index - 1; k >= first; --k) {
      const RtfTableCell* above = CellAtEdge(items[k].row, c, edge);
      if (!above) break;
      sum += RtfTables_RowHeight(items[k].row);
      if (above->cellDef.vMergeFirst && !above->cellDef.vMerged) {
        const auto* fl = static_cast<const RtfCellLayout*>(above->layout);
        if (fl) {
          const double need = fl->totalHeight - sum;
          if (need > cl->totalHeight) {
            cl->extraHeight = need - cl->totalHeight;
            cl->totalHeight = need;
          }
        }
        break;
      }
      // A cell that neither starts nor continues a merge breaks the chain, and the closing cell
      // keeps its own height.
      if (!above->cellDef.vMerged) break;
    }
  }
  return VK_SUCCESS;
}

// Adds up the rows a merge covers, starting with the row of its first cell. A negative lastIndex
// sets no limit; otherwise rows behind it are left out, which lets the drawing stop at the page
// end.
double RtfTables_MergedHeight(const RtfContentItem* items, int32_t count, int32_t index, int32_t cellIndex,
                              int32_t lastIndex) {
  const RtfTableRow* row = items[index].row;
  if (!row || cellIndex < 0 || cellIndex >= row->cellCount) return 0;
  const int32_t edge = row->cells[cellIndex].cellDef.right;
  double height = RtfTables_RowHeight(row);
  const int32_t span = row->cells[cellIndex].cellDef.vMergeSpan;
  int32_t rows = 1;
  for (int32_t k = index + 1; k < count && (lastIndex < 0 || k <= lastIndex); ++k) {
    if (items[k].kind != kRtfItemRow || !items[k].row || items[k].row->firstRow) break;
    // vMergeSpan counts the first row too, so a span of 3 adds at most two rows. A span of 0
    // leaves the end to the cell flags below.
    if (span > 0 && rows >= span) break;
    const RtfTableCell* below = CellAtEdge(items[k].row, cellIndex, edge);
    if (!below || !below->cellDef.vMerged) break;
    height += RtfTables_RowHeight(items[k].row);
    ++rows;
    if (below->cellDef.vMergeEnd || items[k].row->lastRow) break;
  }
  return height;
}

// Measures a row anew: defaults, cells, merges ending here, border parts, height, and for the last
// row the table's place. Rows must come from top to bottom, because the merge heights, the shared
// border, the header count and the stored first index are taken from rows measured before.
int RtfTables_LayoutRow(RtfDocument* document, RtfLayoutContext* context, RtfContentItem* items, int32_t index,
                        int32_t count, RtfTableRow* row, double available) {
  if (!row) return 0;
  RtfRowLayout_Free(row);
  if (row->deleted) return VK_SUCCESS;
  auto* rl = RtfMem_New<RtfRowLayout>(__LINE__);
  if (!rl) return RtfMem_Failed(sizeof(RtfRowLayout));
  row->layout = rl;
  rl->tableFirst = RtfTables_FirstRowIndex(items, index);
  // Rows nested deeper than the limit stay empty.
  if (context->tableDepth >= kRtfMaxTableDepth) return VK_SUCCESS;
  const double r = TableRes(context) / kTableTwips;
  const RtfRowProps& p = row->rowProps;
  // The place in the list counts as well as the flag, since a table may open with a row that is
  // not marked as first.
  const bool first = row->firstRow != 0 || index == RtfTables_FirstRowIndex(items, index);
  const bool last = RtfTables_IsLastRow(items, count, index) != 0;
  // Written back into the row because the border rules, the merge heights and the drawing read the
  // flag and do not work out the end of the table again.
  if (last) row->lastRow = 1;
  const double savedY = context->curY, savedX = context->curX;
  const int32_t savedMeasuring = context->measuring;
  context->measuring = 1;
  double A = TableFin(available);
  rl->available = A;
  rl->rowX = rl->x = TableFin(p.left * r);
  A -= rl->rowX;
  rl->startY = savedY;
  rl->keep = p.keep;
  double rowWidth = A;
  // A preferred width in unit 2 is a share of 5000: 2500 means half the room left after the row's
  // indent. It feeds the average cell width only; the row's real width is the sum of its cells.
  if (p.preferredWidthUnit == 2) rowWidth = p.preferredWidth / 5000.0 * A;
  else if (p.preferredWidthUnit == 3) rowWidth = p.preferredWidth * r;
  // A row of no cell has no average width (never a division by 0).
  rl->averageCellWidth = row->cellCount > 0 ? TableFin(rowWidth / row->cellCount) : 0;
  // Defaults: padding[] and spacing[] hold bottom, left, right, top with their units.
  rl->paddingLeft = Twips(p.padding[2], p.padding[3], p.gapHalf * r, r);
  rl->paddingRight = Twips(p.padding[4], p.padding[5], p.gapHalf * r, r);
  rl->paddingTop = Twips(p.padding[6], p.padding[7], 0, r);
  rl->paddingBottom = Twips(p.padding[0], p.padding[1], 0, r);
  rl->spacingLeft = Twips(p.spacing[2], p.spacing[3], 0, r);
  rl->spacingRight = Twips(p.spacing[4], p.spacing[5], 0, r);
  rl->spacingTop = Twips(p.spacing[6], p.spacing[7], 0, r);
  rl->spacingBottom = Twips(p.spacing[0], p.spacing[1], 0, r);
  // Reads an outer edge value at `i` and its unit at i + 1. It replaces the inner default along
  // the table's edge, so the top applies to the first row and the bottom to the last.
  auto outer = [&](const int16_t* values, int i, double fallback) {
    if (values[i + 1] == 3) return values[i] * r;
    if (values[i + 1] == 2) return TableFin(fallback * values[i] / 5000.0);
    return fallback;
  };
  if (first) {
    rl->paddingTop = outer(p.outerPadding, 6, rl->paddingTop);
    rl->spacingTop = outer(p.outerSpacing, 6, rl->spacingTop);
  }
  if (last) {
    rl->paddingBottom = outer(p.outerPadding, 0, rl->paddingBottom);
    rl->spacingBottom = outer(p.outerSpacing, 0, rl->spacingBottom);
  }
  int status = VK_SUCCESS;
  double tallest = 0;
  context->curX = rl->rowX;
  for (int32_t c = 0; c < row->cellCount && row->cells && status == VK_SUCCESS; ++c) {
    RtfTableCell& cell = row->cells[c];
    if (c == 0) {
      rl->paddingLeft = outer(p.outerPadding, 2, rl->paddingLeft);
      rl->spacingLeft = outer(p.outerSpacing, 2, rl->spacingLeft);
    }
    if (c == row->cellCount - 1) {
      rl->paddingRight = outer(p.outerPadding, 4, rl->paddingRight);
      rl->spacingRight = outer(p.outerSpacing, 4, rl->spacingRight);
    }
    if (cell.mergedAway) continue;
    status = RtfTables_LayoutCell(document, context, items, count, row, c, -1);
    if (status != VK_SUCCESS) break;
    const auto* cl = static_cast<const RtfCellLayout*>(cell.layout);
    rl->width += cl->width;
    context->curX += cl->width;
    if (cl->borderTop.present && cl->borderTop.width > rl->maxTopBorder) rl->maxTopBorder = cl->borderTop.width;
    // A deferred bottom border still takes its room, so a row's height does not depend on whether
    // a page cut makes the border visible.
    if ((cl->borderBottom.present || cl->deferredBottom) && cl->borderBottom.width > rl->maxBottomBorder)
      rl->maxBottomBorder = cl->borderBottom.width;
    // A merge that goes on below does not make its first row taller.
    if (!MergeContinues(cell, last) && cl->totalHeight > tallest) tallest = cl->totalHeight;
    status = Rtf_StatusCheck(document->statusRecord);
  }
  if (status == VK_SUCCESS) {
    context->curY = savedY;
    // With 600 available and cells adding up to 400, right alignment shifts the row by 200 and
    // centring by 100. A row wider than its room gets a negative shift.
    if (p.alignment == 2) rl->alignOffset = A - rl->width;
    else if (p.alignment == 1) rl->alignOffset = A / 2 - rl->width / 2;
    rl->alignOffset = TableFin(rl->alignOffset);
    // Merges ending in this row may need more height.
    status = RtfTables_MergeHeights(document, context, items, index);
    // A second pass is needed because MergeHeights may just have raised the totals of cells that
    // close a merge.
    for (int32_t c = 0; status == VK_SUCCESS && c < row->cellCount && row->cells; ++c) {
      const auto* cl = static_cast<const RtfCellLayout*>(row->cells[c].layout);
      if (cl && !row->cells[c].mergedAway && !MergeContinues(row->cells[c], last) && cl->totalHeight > tallest)
        tallest = cl->totalHeight;
    }
  }
  if (status == VK_SUCCESS) {
    const double h = std::fabs(p.height * r);
    const double T = rl->maxTopBorder, B = rl->maxBottomBorder, P = context->prevRowBottomBorder;
    // Neighbouring rows share the border between them, so each counts half, while the table's
    // outer edges count in full. A middle row with a top of 4 and a bottom of 2 gets 2 and 1.
    if (first && last) {
      rl->topBorderPart = T;
      rl->bottomBorderPart = B;
    } else if (first) {
      rl->topBorderPart = T;
      rl->bottomBorderPart = B / 2;
    } else {
      // Without a top border of its own, the row takes half the bottom border of the row above:
      // with 2 there, it keeps 1 free.
      rl->topBorderPart = T / 2 + (T == 0 ? P / 2 : 0);
      rl->bottomBorderPart = last ? B : B / 2;
    }
    // An exact height holds the borders too, as LibreOffice and Word draw it;
    // a least height counts them with the content.
    const double content = tallest + rl->topBorderPart + rl->bottomBorderPart;
    // Negative is exact, positive is a minimum, 0 follows the content. With content of 50 at 150
    // pixels per inch, -600 twips gives 62.5, while 300 twips is only 31.25 and gives 50.
    const double height = p.height < 0 ? h : p.height > 0 ? (h > content ? h : content) : content;
    rl->height = TableFin(height);
    context->prevRowBottomBorder = B;
    // Header rows are counted by the table's first row.
    if (p.header) {
      const int32_t f = RtfTables_FirstRowIndex(items, index);
      auto* fl = items[f].row ? static_cast<RtfRowLayout*>(items[f].row->layout) : nullptr;
      // Counts only the unbroken run of header rows from the table's top. If rows 0 and 1 are
      // headers and row 2 is not, a header flag on row 3 is ignored, since 3 differs from the
      // count of 2.
      if (fl && (f == index || index - f == fl->headerRows)) ++fl->headerRows;
    }
    if (last) {
      // The next table must not inherit this one's last border.
      context->prevRowBottomBorder = 0;
      const int32_t f = RtfTables_FirstRowIndex(items, index);
      auto* fl = items[f].row ? static_cast<RtfRowLayout*>(items[f].row->layout) : nullptr;
      // The place can be settled only here, once the heights of all rows are known. It is stored
      // on the first row, where the drawing looks for it, and uses the flow position at which that
      // row started.
      if (fl && items[f].row->rowProps.positioned) {
        fl->positioned = 1;
        fl->overlapAllowed = items[f].row->rowProps.noOverlap ? 0 : 1;
        double tableHeight = 0;
        for (int32_t k = f; k <= index; ++k) tableHeight += RtfTables_RowHeight(items[k].row);
        fl->positionX = RtfTables_PlaceX(context, &items[f].row->rowProps, rl->width, savedX);
        fl->positionY = RtfTables_PlaceY(context, &items[f].row->rowProps, tableHeight, fl->startY);
      }
    }
  }
  // The cursor goes back to where it was, on failure as well; moving past the row is left to the
  // caller, who reads the height from the layout.
  context->curY = savedY;
  context->curX = savedX;
  context->measuring = savedMeasuring;
  if (status != VK_SUCCESS) return status;
  return Rtf_StatusCheck(document->statusRecord);
}
