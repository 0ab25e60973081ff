// Row starts, positioned rows, preferred widths, merged heights, cell
// content offsets, cell borders and pens, and vertical cell text.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "DocTable.h"
#include "PendingDocTable.h"

namespace {

// Twips per pixel by the unit mode: the fine divisor in mode 1.
double TableUnitDivisor(const DocPageContext* layout) {
  if (!layout) return kDocTwipsPerPixel;
  const double d = layout->unitMode == kDocFineUnitMode ? layout->fineDivisor : layout->twipsPerPixel;
  // A zero, negative or NaN divisor falls back to the default, so callers can divide by the result
  // without a check of their own.
  return d > 0 ? d : kDocTwipsPerPixel;
}

int32_t CellCount(const DocTableRow* row) {
  return DocTableRow_CellCount(row);
}

int32_t ColumnWidthTwips(const DocSection* section) {
  // currentColumn counts from one. A column outside the table of widths reads the first width
  // instead of running past the array.
  int32_t column = section->currentColumn - 1;
  if (column < 0 || column >= kDocMaxSectionColumns) column = 0;
  return section->columnWidths[column];
}

// Truncating conversion that stays inside int32 for any record values.
int32_t TableTruncate(double v) {
  // NaN is the one value that differs from itself. It and the two range tests must come before the
  // cast, because casting a double that int32 cannot hold is undefined.
  if (!(v == v)) return 0;
  if (v > 2147483647.0) return 2147483647;
  if (v < -2147483648.0) return -2147483647 - 1;
  return static_cast<int32_t>(v);
}

// The running sum is truncated after each cell, not once at the end, so fractions are lost per
// cell: two cells of 1.6 pixels give 1, then 2.6 cut to 2, not 3.
int32_t TableWidth(const DocTableRow* row, double tpp) {
  int32_t tw = 0;
  // A merge's first cell holds the widths it spans; the cells it continues
  // over add none again.
  for (int32_t i = 0; i < CellCount(row); ++i)
    if (!DocTableRow_MergeContinues(row, i)) tw = TableTruncate(tw + DocTableCell_DrawnWidth(row->cells[i]) / tpp);
  return tw;
}

// The row's start before the position rule, and the rule itself.
int32_t ApplyPosition(int32_t base, int16_t position, int32_t cw, int32_t tw, double tpp, bool rightToLeft) {
  // Each half is truncated on its own: cw 100 and tw 51 give 50 - 25 = 25. A table wider than its
  // column gives a negative shift, so it hangs out on both sides.
  const int32_t centred = cw / 2 - tw / 2;
  switch (position) {
    case 0:
    case -12:
      // In a right-to-left row base is the right edge, so the free width is taken off to bring the
      // table to the column's left. With base 700, cw 600 and tw 200 the row starts at 300 and
      // runs left to 100.
      return rightToLeft ? TableTruncate(base - (static_cast<double>(cw) - tw)) : base;
    case -4:
      return rightToLeft ? TableTruncate(base - static_cast<double>(centred)) : TableTruncate(base + static_cast<double>(centred));
    case -8:
    case -16:
      return rightToLeft ? base : TableTruncate(base + (static_cast<double>(cw) - tw));
    default:
      // Any other value is itself a distance in twips, measured leftwards for a right-to-left row.
      // At 15 twips per pixel, 300 moves the row by 20 pixels.
      return rightToLeft ? TableTruncate(base - position / tpp) : TableTruncate(base + position / tpp);
  }
}

DocTableRow* RowRecord(DocStory* story, int32_t index, int32_t level) {
  // Levels count from one, while the records are stored from index 0. Null covers a bad index, a
  // character without records and a level deeper than its records go.
  if (!story || !story->chars || index < 0 || index >= story->charCount) return nullptr;
  DocCharRecord& c = story->chars[index];
  if (!c.rowLayouts || level < 1 || level > c.rowLayoutCount) return nullptr;
  return &c.rowLayouts[level - 1];
}

// A border copied over a side: types 1-254 set it, 255 removes it, 0 leaves it.
void TakeBorder(DocBorderRecord* side, const DocBorderRecord& border) {
  if (border.style != 0) *side = border;
}

}  // namespace

void CpsProp_IndentedWidth(const DocParaRecord* paragraph, double width, double out[2]) {
  if (!out) return;
  if (!paragraph) {
    PropPars_SetDoublePair(out, width, 0);
    return;
  }
  // The pair holds the width left between both indents, then the right indent. Nothing is clamped,
  // so indents wider than the width give a negative first value.
  PropPars_SetDoublePair(out, width - paragraph->leftIndent - paragraph->rightIndent, paragraph->rightIndent);
}

// The spanned rows are carried down the merge: a continued cell takes the
// count and the first row from the same cell of the row above, so a merge
// over n rows costs n steps. Only when the row above carries nothing (it was
// never propagated) does the walk go up row by row; links that do not point
// strictly upwards end it.
void DocTable_PropagateMergedHeights(DocStory* story, DocTableRow* row, int32_t level) {
  if (!row) return;
  const double h = row->computedHeightFine;
  for (int32_t i = 0; i < CellCount(row); ++i) {
    DocTableCell& cell = row->cells[i];
    if (cell.verticalMerge == kDocMergeNone) continue;
    // A starting cell is reset to one row of its own height. Running this again on the start row
    // therefore drops the merged height until the rows below are propagated again, so rows need to
    // be handled from the top down.
    if (cell.verticalMerge == kDocMergeStarts) {
      cell.mergedHeight = h;
      cell.mergeRows = 1;
      cell.mergeStartRow = row->firstChar;
      cell.mergeDone = 1;
      continue;
    }
    // Zero marks a walk that found no start. If the loop breaks early the count stays 0, and the
    // row below then fails the carry test and walks for itself.
    cell.mergeRows = 0;
    int32_t here = row->firstChar;
    const DocTableRow* current = row;
    int32_t rows = 1;
    int32_t steps = 0;
    const int32_t limit = story ? story->charCount : 0;
    // Two guards end the walk: each row above must lie at a smaller character index than the one
    // before, and the steps are capped by the story's length. A first row does not enter the loop,
    // so its continued cells keep a count of 0.
    while (!current->firstRow && steps++ <= limit) {
      const int32_t above = current->previousRow;
      if (above < 0 || above >= here) break;
      DocTableRow* up = RowRecord(story, above, level);
      if (!up) break;
      const DocTableCell* same = i < CellCount(up) ? &up->cells[i] : nullptr;
      // The carry is taken only from a continued cell with a finished count whose start lies above
      // its own row. A starting cell directly above is left to the test further down, which counts
      // it as one row.
      if (same && same->mergeDone && same->mergeRows > 0 && same->verticalMerge != kDocMergeStarts &&
          same->mergeStartRow < above) {
        // Carried: the rows from the merge's first row down to the row above.
        DocTableRow* first = RowRecord(story, same->mergeStartRow, level);
        if (!first || i >= CellCount(first)) break;
        // For a merge over rows A, B and C, B finds the start in A and stores 2. C then adds B's 2
        // to its own 1 and stores 3 without visiting A's links.
        rows += same->mergeRows;
        cell.mergeRows = rows;
        cell.mergeStartRow = same->mergeStartRow;
        // The height is the row count times the current row's height, not a sum of the rows' own
        // heights: 3 rows with h 20 give 60. It is stored on the first row's cell, where each
        // later row overwrites it.
        first->cells[i].mergedHeight = rows * h;
        break;
      }
      ++rows;
      // The table's first row also ends the walk, so a merge with no starting cell is counted from
      // there.
      if ((same && same->verticalMerge == kDocMergeStarts) || up->firstRow) {
        cell.mergeRows = rows;
        cell.mergeStartRow = above;
        if (i < CellCount(up)) up->cells[i].mergedHeight = rows * h;
        break;
      }
      here = above;
      current = up;
    }
    // This is set even when no start was found. ChooseBorders reads it as leave to draw the cell's
    // own bottom border, and DocTable_SplitRowAtMerge clears it where a merge runs on into the
    // next row.
    cell.mergeDone = 1;
  }
}

int32_t DocTable_PropagateMergedHeightsIf(DocStory* story, DocTableRow* row, int32_t level) {
  // A null row counts as success, so a caller can pass the result of a record lookup straight in.
  if (row) DocTable_PropagateMergedHeights(story, row, level);
  return VK_SUCCESS;
}

int32_t DocTable_MarkRowSplit(DocStory* story, DocTableRow* row, int32_t level) {
  return DocTable_PropagateMergedHeightsIf(story, row, level);
}

int32_t DocTable_RowLeft(DocTableRow* row, const DocSection* section, double tpp) {
  if (!row || !section) return 0;
  // Written as a negated test so that NaN is replaced too, along with zero and negative divisors.
  if (!(tpp > 0)) tpp = kDocTwipsPerPixel;
  const int32_t cw = TableTruncate(ColumnWidthTwips(section) / tpp);
  const int32_t tw = TableWidth(row, tpp);
  // Besides returning the start, this stores the row's width in whole pixels on the row.
  row->drawnWidth = tw;
  const double left = section->leftMargin, offset = section->columnOffset;
  const double pageWidth = static_cast<uint16_t>(section->pageWidth);
  int32_t base;
  if (!row->rightToLeft) {
    // With alignment 2 the anchor is ignored: the row starts at the column's left plus the size of
    // leftOffset, whose sign is dropped. The position rule still applies on top.
    if (row->alignment == 2)
      base = TableTruncate((left + offset) / tpp + std::fabs(static_cast<double>(row->leftOffset)) / tpp);
    else if (row->hAnchor == 0)
      base = TableTruncate((left + offset) / tpp);
    else if (row->hAnchor == 2)
      base = 0;
    else
      base = TableTruncate(left / tpp);
    return ApplyPosition(base, row->hPosition, cw, tw, tpp, false);
  }
  // For a right-to-left row the value returned is the right edge: the column's right side, the
  // page's full width or the page less its right margin.
  if (row->hAnchor == 0)
    base = TableTruncate(TableTruncate((left + offset) / tpp) + static_cast<double>(cw));
  else if (row->hAnchor == 2)
    base = TableTruncate(pageWidth / tpp);
  else
    base = TableTruncate((pageWidth - section->rightMargin) / tpp);
  return ApplyPosition(base, row->hPosition, cw, tw, tpp, true);
}

void DocTable_RowOrigin(const DocPageContext* layout, const DocSection* section, const DocTableRow* row, double* x,
                        double* y, double lineY) {
  // Unlike DocTable_RowLeft, x keeps its fraction and is measured from the left whichever way the
  // row runs. The vertical offset uses the fixed twips per pixel, while x follows the unit mode.
  if (!row || !x || !y) return;
  *y = row->vPosition / kDocTwipsPerPixel + (row->vAnchor == 0 || row->vAnchor == 2 ? lineY : 0);
  if (!section) {
    *x = 0;
    return;
  }
  const double tpp = TableUnitDivisor(layout);
  const int32_t cw = TableTruncate(ColumnWidthTwips(section) / tpp);
  const int32_t tw = TableWidth(row, tpp);
  double v;
  if (row->hAnchor == 0)
    v = (section->leftMargin + static_cast<double>(section->columnOffset)) / tpp;
  else if (row->hAnchor == 2)
    v = 0;
  else
    v = section->leftMargin / tpp;
  switch (row->hPosition) {
    case 0:
    case -12:
      break;
    case -4:
      // Both widths are already whole pixels and are halved as integers, so centring adds a whole
      // number of pixels to v.
      v += cw / 2 - tw / 2;
      break;
    case -8:
    case -16:
      v += static_cast<double>(cw) - tw;
      break;
    default:
      v += row->hPosition / tpp;
  }
  *x = v;
}

int32_t DocTable_PreferredWidth(const DocReader* reader, int32_t position, uint8_t type, int16_t value) {
  if (!reader || !reader->layout || !reader->layout->sections || reader->layout->sectionCount <= 0) return 0;
  const DocSection* section =
      DocSection_FindByPosition(position, reader->layout->sections, reader->layout->sectionCount);
  if (!section) return 0;
  // A value of 5000 stands for the full column width, so 2500 in a column of 9000 twips gives
  // 4500. The result stays in twips.
  if (type == 2) return TableTruncate(value / 5000.0 * ColumnWidthTwips(section));
  if (type == 3) return TableTruncate(value * section->horizontalScale);
  return 0;
}

double DocTable_CellTextOffset(const DocPageContext* layout, const DocTableRow* row, int32_t index, double held) {
  if (!row || index < 0 || index >= CellCount(row)) return 0;
  const double tpp = TableUnitDivisor(layout);
  const DocTableCell& cell = row->cells[index];
  // A merged cell is measured over all its rows, so DocTable_PropagateMergedHeights must have run
  // before this for the height to be current.
  double available = DocTable_MergeBits(cell.flags) == 3 ? cell.mergedHeight : row->computedHeightFine;
  double far;
  // The mask accepts flows 1 and 3, the two that DocTable_BeginRotatedCellText turns. Their lines
  // stack across the cell, so the cell's width takes the place of the height, and held is not
  // taken off.
  if ((DocTable_TextFlow(cell.flags) & 5) == 1) {
    available = cell.width / tpp;
    far = DocTableCell_SideMargin(*row, cell, 2) / tpp;
  } else {
    far = row->cellMargins[3] / tpp;
    if (held > 0) available -= held;
  }
  switch (DocTable_VerticalAlignment(cell.flags)) {
    case 1:
      // With 100 available, 40 of content and a far margin of 5, centring gives 30 and the next
      // case gives 55. Centring leaves the margins out, and content taller than the room gives a
      // negative offset.
      return (available - cell.contentHeightFine) * 0.5;
    case 2:
      return available - cell.contentHeightFine - far;
    default:
      return row->cellMargins[1] / tpp;
  }
}

namespace {

// The rules both border functions share; sides in the order top, left,
// bottom, right. withEdges also takes the vertical border of the cell's
// left edge.
void ChooseBorders(const DocTableRow* row, DocBorderRecord side[4], int32_t i, int32_t lastCell, bool withEdges) {
  const DocTableCell& cell = row->cells[i];
  const int32_t s = cell.verticalMerge;
  // Order is precedence here: each TakeBorder may overwrite the one before. The table's outer
  // borders come first, then the inner rules, then the cell's own borders, so a cell's style 255
  // can remove a table border.
  if (row->firstRow || s == kDocMergeStarts) TakeBorder(&side[0], row->tableBorders[0]);
  if (row->lastRow || s == kDocMergeEnds) TakeBorder(&side[2], row->tableBorders[2]);
  if (withEdges && i > 0) TakeBorder(&side[1], row->cells[i].columnLeft);
  // The same inner rule serves the top and the bottom of a cell between rows. Merged cells skip
  // it, so no line crosses the merge.
  if (s == kDocMergeNone) {
    if (!row->lastRow) TakeBorder(&side[2], row->cells[i].columnTop);
    if (!row->firstRow) TakeBorder(&side[0], row->cells[i].columnTop);
  }
  // Cell 0 lies at the right end of a right-to-left row, so the outer side borders change places.
  if (!row->rightToLeft) {
    if (i == 0) TakeBorder(&side[1], row->tableBorders[1]);
    if (lastCell) TakeBorder(&side[3], row->tableBorders[3]);
  } else {
    if (i == 0) TakeBorder(&side[3], row->tableBorders[3]);
    if (lastCell) TakeBorder(&side[1], row->tableBorders[1]);
  }
  // The mask bits 1, 2, 4 and 8 stand for top, left, bottom and right. The top is held back in
  // continued cells, which would otherwise draw a line inside the merge.
  if ((cell.borderMask & 1) && (row->firstRow || s == kDocMergeStarts || s == kDocMergeNone))
    TakeBorder(&side[0], cell.borders[0]);
  if (cell.borderMask & 2) TakeBorder(&side[1], cell.borders[1]);
  if ((cell.borderMask & 4) && (row->lastRow || s < 2 || cell.mergeDone == 1)) TakeBorder(&side[2], cell.borders[2]);
  if (cell.borderMask & 8) TakeBorder(&side[3], cell.borders[3]);
}

}  // namespace

void DocTable_ResolveCellBorders(const DocTableRow* row, DocBorderRecord out[4], int32_t cell, int32_t lastCell) {
  if (!row || !out || cell < 0 || cell >= CellCount(row)) return;
  // The array is read as well as written: a side that no rule sets keeps what the caller put
  // there, so it must be filled in before the call.
  ChooseBorders(row, out, cell, lastCell, false);
}

void DocTable_BorderToPen(GraphicsCellBorder* out, const DocBorderRecord* border) {
  if (!out || !border) return;
  // A visible border is at least one pixel wide: 0.4 becomes 1, while 2.7 is cut to 2.
  const int32_t width = border->pixels > 0 ? std::max(1, TableTruncate(border->pixels)) : 1;
  const uint32_t colour = border->automatic || border->colour == 0xFF000000u ? 0 : border->colour & 0x00FFFFFFu;
  if (border->style >= 1 && border->style <= 254) {
    out->present = 1;
    out->dashStyle = Doc_BorderLineStyle(border->style);
  } else if (border->style == 255 && out->present) {
    out->present = 0;
    out->dashStyle = 0;
  } else {
    return;
  }
  out->color = colour;
  out->width = width;
  out->pixelEdges = 1;
  out->rendererValue = 0;
  out->spacing = 0;
}

int32_t DocTable_BuildCellFrame(const DocPageContext* layout, GraphicsCellProperties* out, const DocTableRow* row,
                                int32_t index, int32_t lastCell, double x, double y, double height) {
  if (!out || !row || index < 0 || index >= CellCount(row)) return VK_SUCCESS;
  // The sides start zeroed, which is style 0, so a side that no rule sets leaves its pen in the
  // property block as it was.
  DocBorderRecord side[4] = {};
  ChooseBorders(row, side, index, lastCell, true);
  // The property block orders its sides top, bottom, left, right.
  DocTable_BorderToPen(&out->borders[kCellBorderTop], &side[0]);
  DocTable_BorderToPen(&out->borders[kCellBorderLeft], &side[1]);
  DocTable_BorderToPen(&out->borders[kCellBorderBottom], &side[2]);
  DocTable_BorderToPen(&out->borders[kCellBorderRight], &side[3]);
  const double tpp = layout && layout->twipsPerPixel > 0 ? layout->twipsPerPixel : kDocTwipsPerPixel;
  const DocTableCell& cell = row->cells[index];
  const double d = row->cells[index].columnLeft.firstBoundary / tpp;
  const double w = DocTableCell_DrawnWidth(cell) / tpp;
  // For a right-to-left row x is the right edge and cells run leftwards: x 700, d 100 and w 50 put
  // the cell at 550, against 800 the other way.
  out->x = row->rightToLeft ? x - d - w : x + d;
  out->y = y;
  out->width = w;
  out->height = height;
  out->borders[kCellBorderTop].outerEdge = row->firstRow ? 1 : 0;
  out->borders[kCellBorderBottom].outerEdge = row->lastRow ? 1 : 0;
  out->borders[kCellBorderLeft].outerEdge = index == 0 ? 1 : 0;
  out->borders[kCellBorderRight].outerEdge = lastCell ? 1 : 0;
  // These compare the cell's own border styles, not the sides ChooseBorders settled on. For the
  // top and bottom borders start is the left corner and end the right; for the side borders start
  // is the top and end the bottom.
  const uint8_t t = cell.borders[0].style, l = cell.borders[1].style, b = cell.borders[2].style,
                r = cell.borders[3].style;
  out->borders[kCellBorderTop].startDiffers = t != l;
  out->borders[kCellBorderTop].endDiffers = t != r;
  out->borders[kCellBorderBottom].startDiffers = l != b;
  out->borders[kCellBorderBottom].endDiffers = r != b;
  out->borders[kCellBorderLeft].startDiffers = t != l;
  out->borders[kCellBorderLeft].endDiffers = l != b;
  out->borders[kCellBorderRight].startDiffers = t != r;
  out->borders[kCellBorderRight].endDiffers = r != b;
  // A nested cell wholly past its outer cell's edge is cut away: no rule.
  if (cell.drawnWidth < 0)
    for (GraphicsCellBorder& border : out->borders) border.present = 0;
  return VK_SUCCESS;
}

// Returns 1 only when the text was turned. On 0 neither saved nor the layout has been changed, so
// DocTable_EndRotatedCellText belongs only after a 1.
int32_t DocTable_BeginRotatedCellText(DocPageContext* layout, const DocTableCell* cell, VK_MATRIX* saved,
                                      const int32_t rect[4], double height, double y) {
  if (!layout || !cell || !saved || !rect || !layout->engine) return 0;
  const int32_t flow = DocTable_TextFlow(cell->flags);
  if (flow != 1 && flow != 3) return 0;
  const double tpp = TableUnitDivisor(layout);
  VK_MATRIX turned{};
  layout->engine->GetTransform(saved);
  layout->engine->GetTransform(&turned);
  // The transform works in output units, so the pivot is scaled from layout pixels: 300 over 96
  // gives 3.125. Missing resolutions leave it unscaled.
  const double k = layout->dpi > 0 && layout->outputResolution > 0 ? layout->outputResolution / layout->dpi : 1.0;
  const double cx = (rect[0] / tpp + layout->cellBaseX + layout->cellOffset) * k, cy = y * k;
  if (flow == 3) {
    V_Matrix_RotateAt(&turned, -90, cx, cy);
    layout->cellBaseX -= height;
  } else {
    V_Matrix_RotateAt(&turned, 90, cx, cy);
    // With a cell width of 3000, rect[2] of 2400 and 15 twips per pixel, the pen moves up by 40
    // pixels.
    layout->penY -= (cell->width - rect[2]) / tpp;
  }
  // Kept so that the end call can work out the same pen shift. There is one such field per layout,
  // so a second begin before the end would overwrite it.
  layout->rotatedTextWidth = rect[2];
  layout->engine->SetTransform(&turned);
  return 1;
}

void DocTable_EndRotatedCellText(DocPageContext* layout, const DocTableCell* cell, double x, const VK_MATRIX* saved) {
  if (!layout || !cell || !saved || !layout->engine) return;
  layout->engine->ResetTransform();
  layout->engine->SetTransform(saved);
  // x must be the cellBaseX held before the begin call, since flow 3 moved it by the height and
  // that amount is not stored.
  layout->cellBaseX = x;
  // Undoes the begin call's pen shift for flow 1. It cancels exactly only while the unit mode and
  // rotatedTextWidth are unchanged between the two calls.
  if (DocTable_TextFlow(cell->flags) == 1) layout->penY += (cell->width - layout->rotatedTextWidth) / TableUnitDivisor(layout);
}
