// Drawing a laid-out table row: one graphics table of one row per call, the
// cells shaded, their lines drawn into the cell through the layout's line
// drawing (nested rows drawn in their place), clipped to exact heights and
// to the page limit, and closed so that their borders are drawn on top.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "DocList.h"
#include "DocTable.h"
#include "DocText.h"
#include "PendingDocLayout.h"
#include "PendingDocTable.h"

namespace {

double DrawDivisor(const DocPageContext* layout) {
  const double d = layout->unitMode == kDocFineUnitMode ? layout->fineDivisor : layout->twipsPerPixel;
  return d > 0 ? d : kDocTwipsPerPixel;
}

double BorderAllowance(const DocBorderRecord& border, double width) {
  if (border.style == 0 || border.style == 255) return 0;
  const double w = std::trunc(width);
  return w > 0 ? w : 1;
}

// Pixel values of hostile records can leave the int32 range.
int32_t Saturate(double v) {
  if (!(v == v)) return 0;
  if (v >= 2147483647.0) return 2147483647;
  if (v <= -2147483648.0) return -2147483647 - 1;
  return static_cast<int32_t>(v);
}

const DocParaRecord* DrawParagraphRecord(const DocStory* story, int32_t index) {
  if (!story->paras || index < 0 || index >= story->paraCount) return nullptr;
  return &story->paras[index];
}

bool DrawSuppressed(const DocPageContext* layout, const DocParaRecord* p, const DocParaRecord* previous) {
  const int32_t override = layout->layout ? layout->layout->contextualOverride : 0;
  return p && previous && p->contextualSpacing && !override && previous->style == p->style;
}

// Everything a drawn row holds, released on every way out: the rotation and
// the clip of the cell being drawn, the open cell, the row and the table.
struct RowDrawing {
  DocPageContext* layout;
  GraphicsTable* table = nullptr;
  GraphicsRow* row = nullptr;
  GraphicsCell* cell = nullptr;
  const DocTableCell* rotatedCell = nullptr;
  VK_MATRIX saved{};
  double savedX = 0;
  bool clipped = false;

  explicit RowDrawing(DocPageContext* l) : layout(l) {}
  void EndCellState() {
    if (rotatedCell) DocTable_EndRotatedCellText(layout, rotatedCell, savedX, &saved);
    rotatedCell = nullptr;
    if (clipped) layout->engine->ResetClip();
    clipped = false;
  }
  ~RowDrawing() {
    EndCellState();
    if (cell) cell->Close();
    if (row) row->ClearCells();
    if (table) {
      table->Close();
      GraphicsTable_Free(__LINE__, __FILE__, table);
    }
    layout->cellShading = 0;
  }
};

// One line of a cell: first .. last, its tallest character and width.
struct Line {
  int32_t first = 0, last = 0;
  int32_t tallest = 0;  // the character giving the height
  double height = 0, ascent = 0, descent = 0, width = 0;
  bool picture = false;
};

Line GatherLine(const DocStory* story, int32_t first, int32_t limit) {
  Line line;
  line.first = line.tallest = first;
  int32_t e = first;
  for (; e < limit; ++e) {
    const DocCharRecord& c = story->chars[e];
    if (c.lineHeight > line.height) {
      line.tallest = e;
      line.height = c.lineHeight;
      line.ascent = c.ascentPart;
      line.descent = c.descentPart;
    }
    line.width += c.width;
    if (c.kind == kDocCharPicture) line.picture = true;
    if (c.lineEnd) break;
  }
  line.last = e < limit ? e : limit - 1;
  return line;
}

// Trailing spaces of a centred line: two or more are taken off its width
// (whole pixels, never its first character); a single one is kept.
double TrailingSpaces(const DocStory* story, const Line& line) {
  int32_t e = line.last;
  while (e > line.first && story->chars[e].width == 0 && story->chars[e].ch != 0x20) --e;
  int32_t count = 0;
  double width = 0;
  for (; e > line.first && story->chars[e].ch == 0x20; --e) {
    ++count;
    width += std::trunc(story->chars[e].width);
  }
  return count >= 2 ? width : 0;
}

double NestedWidth(const DocTableRow* row, double divisor) {
  double w = 0;
  const int32_t n = DocTableRow_CellCount(row);
  for (int32_t i = 0; i < n; ++i)
    if (!DocTableRow_MergeContinues(row, i)) w += DocTableCell_DrawnWidth(row->cells[i]) / divisor;
  return w;
}

struct CellState {
  const DocTableRow* row;
  const DocTableCell* cell;
  GraphicsCell* graphics;
  uint8_t level;
  int32_t pass;
  double y0, height;
  bool rotated, merged;
  uint32_t shading;
  // A merge's text: its lines stop at the page's limit (whole lines only,
  // the rest went on to the next page) and past its part's foot (0: none).
  double wholeLimit = 0, shownLimit = 0;
  // Carried lines open the page: their first line is drawn even when no
  // page holds it whole (cut at the foot), as the pagination kept it here.
  bool keepsFirst = false;
};

// Nested rows drawn for one top-level row at the most: cells of a hostile
// file that each hold the same nested rows again grow the work with every
// level. Rows past the bound are left undrawn.
constexpr int32_t kMaxNestedDraws = 1000;
thread_local int32_t t_nestedDraws = 0;
thread_local int32_t t_drawDepth = 0;

// The outermost row's draw starts the count afresh.
struct DrawDepth {
  DrawDepth() {
    if (t_drawDepth++ == 0) t_nestedDraws = 0;
  }
  ~DrawDepth() { --t_drawDepth; }
  DrawDepth(const DrawDepth&) = delete;
  DrawDepth& operator=(const DrawDepth&) = delete;
};

// Draws the nested row that starts at index into the cell; the index after it.
int32_t DrawNested(DocPageContext* layout, DocStory* story, const CellState& st, int32_t index, int32_t* next) {
  const DocCharRecord& c = story->chars[index];
  const DocTableRow* source = &c.rowLayouts[st.level];
  if (++t_nestedDraws > kMaxNestedDraws) {
    *next = source->lastChar > index ? source->lastChar + 1 : index + 1;
    return VK_SUCCESS;
  }
  const double divisor = DrawDivisor(layout);
  // The nested row is drawn from a copy that takes this row's cell margins
  // (the sides of its outer cell), so its record keeps its own fitted height.
  DocTableRow* copy = static_cast<DocTableRow*>(V_LocalAllocInit(1, sizeof(DocTableRow), __LINE__, __FILE__));
  if (!copy) return Doc_ReportAllocationFailure(sizeof(DocTableRow));
  const int32_t copied = DocTableRow_Copy(copy, source);
  if (copied != VK_SUCCESS) {
    V_LocalFree(copy, __LINE__, __FILE__);
    return copied;
  }
  std::memcpy(copy->cellMargins, st.row->cellMargins, sizeof copy->cellMargins);
  copy->cellMargins[0] = DocTableCell_SideMargin(*st.row, *st.cell, 0);
  copy->cellMargins[2] = DocTableCell_SideMargin(*st.row, *st.cell, 2);
  for (int32_t j = 0; j < DocTableRow_CellCount(copy); ++j) copy->cells[j].ownSides = 0;
  const double savedX = layout->cellBaseX, savedOffset = layout->cellOffset;
  const int32_t savedLeft = layout->cellLeftMargin, savedRight = layout->cellRightMargin;
  const uint8_t savedAlignment = layout->lineAlignment;
  const double top = layout->penY;
  double x = layout->cellBaseX + layout->cellOffset + copy->cellMargins[0] / divisor;
  const double room = st.cell->width / divisor - NestedWidth(copy, divisor);
  if (copy->alignment == 1) x += room / 2;
  if (copy->alignment == 2) x += room;
  layout->cellBaseX = x;
  layout->lineAlignment = copy->alignment;
  const int32_t status = DocTable_DrawTable(layout, story, copy, static_cast<uint8_t>(st.level + 1), st.pass);
  DocTableRow_FreeCells(copy);
  V_LocalFree(copy, __LINE__, __FILE__);
  layout->cellBaseX = savedX;
  layout->cellOffset = savedOffset;
  layout->cellLeftMargin = savedLeft;
  layout->cellRightMargin = savedRight;
  layout->lineAlignment = savedAlignment;
  layout->cellShading = st.shading;
  if (status != VK_SUCCESS) return status;
  layout->penY = top + (source->specifiedHeight2 < 0 ? -source->specifiedHeight2 : source->computedHeightFine);
  *next = source->lastChar > index ? source->lastChar + 1 : index + 1;
  return VK_SUCCESS;
}

int32_t DrawCellLines(DocPageContext* layout, DocStory* story, const CellState& st) {
  const DocTableCell& cell = *st.cell;
  const double divisor = DrawDivisor(layout);
  const int32_t limit = std::min(cell.endChar, story->charCount);
  DocDrawTarget target{kDocTargetCell, st.graphics};
  double previousAfter = 0;  // twips, of the paragraph that ended last
  bool havePrevious = false;
  int32_t cur = std::max(cell.firstChar, 0);
  while (cur < limit && cell.contentHeightFine > 0) {
    const DocCharRecord& c = story->chars[cur];
    if (st.level < 255 && st.level < c.tableDepth && st.level < c.rowLayoutCount && c.nestedRowStart &&
        c.rowLayouts) {
      int32_t next = cur + 1;
      const int32_t status = DrawNested(layout, story, st, cur, &next);
      if (status != VK_SUCCESS) return status;
      cur = next;
      continue;
    }
    if (!st.rotated && !st.merged && layout->penY - st.y0 > st.height) break;
    const Line line = GatherLine(story, cur, limit);
    const DocParaRecord* p = DrawParagraphRecord(story, c.paragraph);
    const DocParaRecord* previous = DrawParagraphRecord(story, c.paragraph - 1);
    if (c.paragraphStart || cur == cell.firstChar) {
      double before = 0;
      if (p) {
        if (c.paragraph == 0 || cur == cell.firstChar)
          before = cell.continued ? 0 : p->spaceBefore;
        else if (DrawSuppressed(layout, p, previous))
          before = 0;
        else if (layout->layout && layout->layout->fullSpacing)
          before = p->spaceBefore;
        else {
          const double gap = p->spaceBefore - (havePrevious ? previousAfter : previous ? previous->spaceAfter : 0);
          before = gap > 0 && c.spaceBeforeSuppressed != 1 ? gap : 0;
        }
      }
      layout->penY += before / divisor;
    }
    // A cell continued from the page before opens without its first line's lead.
    if (!(cell.continued && cur == cell.firstChar))
      layout->penY += CpsProp_LineLead(story, line.first, line.last, layout->section, -1, -1);
    const bool startsMerge = cell.verticalMerge == kDocMergeStarts;
    double indented[2] = {0, 0};
    double lineField;
    if (st.rotated) {
      // Turned lines run along the merged height, the row's stated height,
      // or (rows of automatic height) the height the other cells gave.
      const bool byContent = !startsMerge && st.row->specifiedHeight == 0 && cell.turnedLength > 0;
      const double along = startsMerge ? cell.mergedHeight * 9.6
                           : byContent ? cell.turnedLength
                                       : std::fabs(st.row->specifiedHeight) * 9.6;
      CpsProp_IndentedWidth(p, along, indented);
      lineField = startsMerge ? cell.mergedHeight : byContent ? cell.turnedLength / 9.6 : st.row->specifiedHeight2;
    } else {
      CpsProp_IndentedWidth(p, cell.textWidth, indented);
      lineField = cell.width / divisor;
    }
    const double available = indented[0] / divisor;
    double width = line.width;
    if (p && p->justification == 1) width -= TrailingSpaces(story, line);
    const bool label = c.listParagraph && c.paragraphStart && DocChar_Extra(c).listLabel;
    if (label) {
      const int32_t w = DocList_DrawNumber(layout, &target, story, cur, 0, kDocPlaceCell, 0);
      width = std::min(width + std::max(w, 0), available);
    }
    layout->lineWidth = lineField;
    layout->cellContentWidth = width;
    layout->cellWidth = available + (p ? (p->leftIndent + p->rightIndent) / divisor : 0);
    layout->lineHeight = line.height;
    layout->ascent = line.ascent;
    layout->descent = line.descent;
    layout->textRises = 0;
    layout->lineKind = line.picture ? 1 : 0;
    layout->firstLine = c.paragraphStart;
    layout->cellLeftMargin = DocTableCell_SideMargin(*st.row, cell, 0);
    layout->cellRightMargin = DocTableCell_SideMargin(*st.row, cell, 2);
    DocPage_SetX(layout, 0);
    layout->listIndent = 0;
    if (label) layout->listIndent = DocList_DrawNumber(layout, &target, story, cur, 1, kDocPlaceCell, 0);
    double extra = 0;
    double height = line.height;
    const int32_t rule = p ? p->lineRule : 0;
    // Whether the line has its spacing's height, its room above the text.
    bool ruledHeight = false;
    if (layout->section && layout->section->gridType != 0) {
      // On a line grid the row measured each line snapped to the grid, its
      // spacing inside: the line is drawn in that box, as the body's are.
      height = CpsProp_LineHeight(story, line.tallest, 1, nullptr, kDocLayoutDpi, layout->section, 1);
      layout->lineHeight = layout->lineBoxHeight = height;
      layout->gridPlaced = CpsProp_PlacedOnGrid(layout->section, rule, 1) ? 1 : 0;
      if (!line.picture) layout->ascent += CpsProp_GridTextLead(layout->section, rule, 1, height, line.ascent, line.descent);
      ruledHeight = true;
    } else {
      layout->gridPlaced = 0;
      // The spacing's extra of the line's tallest character, as the cell's
      // height was measured; at-least and exact spacing give the line its
      // height, their room above the text.
      CpsProp_LineHeight(story, line.tallest, 0, &extra, layout->outputResolution, nullptr, 1);
      if ((rule == 2 || rule == 3) && !line.picture) {
        const double ruled = CpsProp_LineHeight(story, line.tallest, 0, nullptr, kDocLayoutDpi, nullptr, 1);
        if (ruled > 0 && std::isfinite(ruled)) {
          height = layout->lineHeight = layout->lineBoxHeight = ruled;
          ruledHeight = true;
        }
      }
    }
    // Lines not placed by the grid keep the room above their text, as the
    // body's do.
    if (ruledHeight && !line.picture && !layout->gridPlaced) {
      const double drop = CpsProp_RuleTextDrop(rule, height, line.ascent, line.descent);
      layout->ascent += drop;
      layout->textRises = drop < 0 ? 1 : 0;
    }
    const bool keptFirst = st.keepsFirst && line.first <= std::max(cell.firstChar, 0);
    if (!st.rotated && !keptFirst &&
        ((st.wholeLimit > 0 && layout->penY + height > st.wholeLimit + 1) ||
         (st.shownLimit > 0 && layout->penY >= st.shownLimit)))
      break;
    layout->lineExtra = extra;
    const int32_t status = CpsProp_DrawParagraph(layout, &target, story, line.first, line.last, kDocPlaceCell,
                                                 lineField, available, layout->cellWidth, width,
                                                 line.last + 1 >= limit, st.pass);
    if (status != VK_SUCCESS) return status;
    layout->penY += height + extra;
    const int32_t next = line.last + 1;
    if (next < limit && story->chars[next].paragraphStart) {
      const double after = p && !DrawSuppressed(layout, DrawParagraphRecord(story, story->chars[next].paragraph), p) ? p->spaceAfter : 0;
      layout->penY += after / divisor;
      previousAfter = after;
      havePrevious = true;
    }
    cur = next;
  }
  return VK_SUCCESS;
}

}  // namespace

int32_t DocTable_DrawTable(DocPageContext* layout, DocStory* story, DocTableRow* row, uint8_t level, int32_t pass,
                           double* drawnHeight) {
  if (!layout || !story || !row || !layout->engine) return VK_ERR_NULL_POINTER;
  if (!story->chars) return VK_ERR_NULL_POINTER;
  const DrawDepth depth;
  layout->cellShading = 0;
  const double divisor = DrawDivisor(layout);
  double y0 = row->vPosition / divisor;
  if (row->vAnchor == 0 || row->vAnchor == 2) y0 += layout->penY;
  if (row->vAnchor == 1 || row->vAnchor == 3) y0 += layout->floatingTableOffset;
  const int32_t cellCount = DocTableRow_CellCount(row);

  RowDrawing d(layout);
  d.table = GraphicsTable_Create(__LINE__, __FILE__, layout->engine);
  if (!d.table) return Doc_ReportAllocationFailure(sizeof(GraphicsTable));
  d.table->Open();
  int32_t status = d.table->AddRows(1);
  if (status != VK_SUCCESS) return status;
  GraphicsTableGeometry geometry{};
  geometry.rightToLeft = row->rightToLeft ? 1 : 0;
  geometry.reserved = row->leftOffset;
  geometry.x = layout->cellBaseX;
  geometry.y = y0;
  d.table->SetGeometry(&geometry);
  d.row = d.table->GetRow(0);
  if (!d.row) return VK_ERR_NO_MEMORY;
  d.row->Open();
  if (cellCount > 0) {
    status = d.row->AddCells(cellCount);
    if (status != VK_SUCCESS) return status;
  }
  GraphicsRowGeometry rowGeometry{};
  rowGeometry.values[2] = row->maySplit;
  d.row->SetGeometry(&rowGeometry);

  // Height rule: at least, or exactly.
  double height = row->computedHeightFine;
  const double rule = row->specifiedHeight2;
  if (rule > 0 && rule > height) height = rule;
  if (rule < 0) height = -rule;

  const double top = BorderAllowance(row->topBorder, row->topBorderWidth);
  const double bottomWidth = BorderAllowance(row->bottomBorder, row->bottomBorderWidth);
  double topAllowance = 0, bottomAllowance = 0, textShift = 0;
  if (rule != 0) {
    // A stated height holds the borders: only the text moves below the
    // table's top border.
    if (row->firstRow) textShift = top;
  } else {
    if (row->firstRow) {
      topAllowance = top;
      y0 += top;
    } else {
      bottomAllowance += top / 2;
    }
    bottomAllowance += row->lastRow ? bottomWidth : bottomWidth / 2;
  }
  const double limit = layout->bottomLimit;
  const double past = limit > 0 && y0 + height > limit ? y0 + height - limit : 0;

  status = VK_SUCCESS;
  int32_t covered = -2147483647 - 1;
  for (int32_t i = std::max(row->firstCellToDraw, 0); i < cellCount; ++i) {
    // A merge cut at an earlier column's foot: its first cell here draws the
    // lines carried over, and its text cell stops at the lines it kept (set
    // by the pagination).
    DocTableCell shown = row->cells[i];
    const bool carried = shown.carryEnd > shown.carryFirst && shown.carryFirst >= 0 &&
                         shown.carryEnd <= story->charCount;
    // The part of a cut merge above the cut, as the pagination measured it.
    const bool cut = shown.drawEnd > 0 && shown.drawHeight > 0;
    if (carried) {
      shown.firstChar = shown.carryFirst;
      shown.endChar = shown.drawEnd > shown.carryFirst && shown.drawEnd < shown.carryEnd ? shown.drawEnd : shown.carryEnd;
      // Every carried line went on to the next page.
      if (cut && shown.drawEnd == shown.carryFirst) shown.endChar = shown.carryFirst;
      shown.continued = 1;
      shown.verticalMerge = kDocMergeStarts;
      shown.mergedHeight = cut ? shown.drawHeight : shown.carryHeight;
      shown.contentHeightFine = std::max(shown.carryHeight, 1.0) + 1;
    } else if (shown.verticalMerge == kDocMergeStarts && shown.drawEnd > shown.firstChar &&
               shown.drawEnd < shown.endChar) {
      shown.endChar = shown.drawEnd;
      if (cut) shown.mergedHeight = shown.drawHeight;
    }
    const DocTableCell& cell = shown;
    d.cell = d.row->GetCell(i);
    if (!d.cell) return VK_ERR_NO_MEMORY;
    d.cell->Open();
    layout->penY = y0;
    DocPage_SetX(layout, 0);
    // Right to left, the row's start is its right edge and cells run leftwards.
    layout->cellOffset = row->rightToLeft ? -(row->cells[i].columnLeft.firstBoundary + cell.width) / divisor
                                          : row->cells[i].columnLeft.firstBoundary / divisor;
    layout->cellShading = 0;
    layout->lineExtra = 0;
    const bool startsMerge = cell.verticalMerge == kDocMergeStarts;
    const int32_t bits = carried ? 0 : DocTable_MergeBits(cell.flags);
    if (cell.shaded && (bits == 0 || bits == 3)) {
      double h = bits == 3 ? cell.mergedHeight : height + bottomAllowance;
      // A merged group that runs on below the page's limit is shaded down to
      // the limit only, not over the margin and the footer.
      if (limit > 0 && layout->penY + h > limit) h = std::max(0.0, limit - layout->penY);
      const DocParaRecord* p =
          cell.firstChar >= 0 && cell.firstChar < story->charCount ? DrawParagraphRecord(story, story->chars[cell.firstChar].paragraph) : nullptr;
      status = DocText_FillRunBackground(layout, p, cell.shadingColour, kDocPlaceCell, 0, layout->penY,
                                         DocTableCell_DrawnWidth(cell) / divisor, h);
      if (status != VK_SUCCESS) return status;
      layout->cellShading = cell.shadingColour;
    }
    layout->penY = std::max(y0, y0 + DocTable_CellTextOffset(layout, row, i, textShift)) + textShift;
    const int32_t flow = DocTable_TextFlow(cell.flags);
    // The text of a merge is cut where the merge's shading ends: at the
    // part of the merge on this page, and at the page's limit (text longer
    // than exact rows ran over the table's foot, or into the footer). Turned
    // lines were laid out along the whole merge.
    // Text that fits is drawn unclipped, as before (a clip draws its
    // glyphs apart).
    bool mergeClip = startsMerge && std::isfinite(cell.mergedHeight) && cell.mergedHeight > 0;
    double mergeBottom = 0;
    if (mergeClip) {
      mergeBottom = cell.mergedHeight;
      if (limit > 0) mergeBottom = std::min(mergeBottom, limit - y0);
      mergeClip = flow == 1 || flow == 3 || !(cell.contentHeightFine <= mergeBottom);
    }
    if ((rule < 0 && -rule < cell.contentHeightFine && !startsMerge) || past > 0 || mergeClip) {
      const double pageWidth = layout->section ? static_cast<uint16_t>(layout->section->pageWidth) / divisor : 1e6;
      const VK_RECTD clip{0, y0, pageWidth, std::max(0.0, mergeClip ? mergeBottom : height - past)};
      status = layout->engine->SetClipRect(&clip, 0);
      if (status != VK_SUCCESS) return status;
      d.clipped = true;
    }
    if (flow == 1 || flow == 3) {
      // The pen already stands at the cell's left edge: text turned down
      // the cell (flow 1) turns about its top right corner and starts
      // there, text turned up (flow 3) about its top left corner.
      const int32_t rect[4] = {flow == 1 ? Saturate(cell.width) : 0, Saturate(y0), Saturate(cell.textWidth),
                               Saturate(height)};
      d.savedX = layout->cellBaseX;
      if (DocTable_BeginRotatedCellText(layout, &cell, &d.saved, rect, startsMerge ? cell.mergedHeight : height, y0)) {
        d.rotatedCell = &row->cells[i];  // outlives the loop's copy on an early return
        if (flow == 1) layout->cellBaseX += cell.width / divisor;
      }
    }
    CellState st{row, &cell, d.cell, level, pass, y0, height, d.rotatedCell != nullptr, cell.verticalMerge != 0,
                 layout->cellShading};
    if (startsMerge && std::isfinite(cell.mergedHeight) && cell.mergedHeight > 0) {
      st.wholeLimit = limit > 0 ? limit : 0;
      st.shownLimit = y0 + cell.mergedHeight;
      // Carried lines are whole lines of the merge's part, as LibreOffice's.
      if (carried) st.wholeLimit = st.wholeLimit > 0 ? std::min(st.wholeLimit, st.shownLimit) : st.shownLimit;
      st.keepsFirst = carried;
    }
    // Cells follow one another: the text of one that overlaps an earlier
    // cell (and the nested rows in it) is not drawn twice. A nested cell
    // wholly past its outer cell's edge draws no text, as LibreOffice.
    if (cell.firstChar >= covered || carried) {
      if (cell.drawnWidth >= 0) status = DrawCellLines(layout, story, st);
      if (status != VK_SUCCESS) return status;
      if (!carried) covered = std::max(covered, cell.endChar);
    }
    d.EndCellState();

    GraphicsCellProperties properties{};
    const double cellHeight = past > 0 ? height - past : height + bottomAllowance;
    DocTable_BuildCellFrame(layout, &properties, row, i, i == cellCount - 1, layout->cellBaseX, y0, cellHeight);
    d.cell->SetProperties(&properties);
    GraphicsCell* closing = d.cell;
    d.cell = nullptr;
    closing->Close();
    status = Doc_CallStatusCallback(layout->status);
    if (status != VK_SUCCESS) return status;
  }
  (drawnHeight ? *drawnHeight : row->computedHeightFine) = height + topAllowance + bottomAllowance;
  return status;
}
