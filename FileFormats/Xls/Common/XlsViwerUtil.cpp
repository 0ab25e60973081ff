// Helpers of the XLS cell painters: visibility, text line lists, fonts,
// the border batch and the per-sheet preparation done at load.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "DrawObjects.h"
#include "Workbook.h"
#include "WorkbookTableStyles.h"
#include "Wrksheet.h"
#include "XlsViwer.h"
#include "vkstatus.h"

namespace xls_viwer_util_detail {

// BIFF font indexes skip 4; 4 and indexes out of range take font 0.
int32_t StoredFontIndex(int32_t index, int32_t count) {
  // Index 3 stays 3 and 5 becomes 4. With 5 fonts stored, index 6 becomes 5, which is out of
  // range, and ends at 0.
  int32_t f = index;
  if (f == 4) f = 0;
  else if (f > 4) f -= 1;
  return f < 0 || f >= count ? 0 : f;
}

// An index out of range takes format 0; null means that there is no format table.
const XlsXf* XfOf(const XlsWorkbook* workbook, int32_t index) {
  const XlsGlobals* g = workbook ? workbook->globals : nullptr;
  if (!g || !g->xfs || g->xfCount <= 0) return nullptr;
  return &g->xfs[index >= 0 && index < g->xfCount ? index : 0];
}

}  // namespace xls_viwer_util_detail

namespace xvu = xls_viwer_util_detail;

// Tests the box from corner a to corner b against the view region. An overlap of the areas settles
// most cases; the corner tests after it are for points, lines and boxes on the very edge.
int XlsView_IsVisible(const XlsWorkbook* workbook, XlsViewPoint a, XlsViewPoint b) {
  if (!workbook) return 0;
  const double left = workbook->viewRegion[0], top = workbook->viewRegion[1];
  const double right = workbook->viewRegion[2], bottom = workbook->viewRegion[3];
  // A printed page's cut lies between cells: one that only touches it, or
  // reaches past it by less than a pixel's rounding, is the neighbour
  // page's (a recording engine, which keeps no clip, would hold it twice).
  const bool printed = workbook->layoutMode == 2;
  const double slack = printed ? 0.5 : 0;
  // On a printed page that ends at 600, a box starting at 599.7 is left to the next page, since
  // 599.7 is not below 599.5. One starting at 599 is kept.
  if (a.x < right - slack && b.x > left + slack && a.y < bottom - slack && b.y > top + slack) return 1;
  // For a printed page the answer is final if the box has an area. The corner tests below include
  // the edges and would accept a box that merely touches the cut. Lines without width or height
  // still go on to them.
  if (printed && b.x > a.x && b.y > a.y) return 0;
  if (left <= a.x && a.x <= right && top <= a.y && a.y <= bottom) return 1;
  if (left <= b.x && b.x <= right && top <= b.y && b.y <= bottom) return 1;
  return 0;
}

// With a fit mode set nothing is culled, except in paint mode 2. Without a workbook everything is
// culled, because XlsView_IsVisible then answers 0.
int XlsView_Culled(const XlsWorkbook* workbook, double x1, double y1, double x2, double y2) {
  if (workbook && workbook->fitMode != 0 && workbook->paintMode != 2) return 0;
  return XlsView_IsVisible(workbook, {x1, y1}, {x2, y2}) ? 0 : 1;
}

// Appends a line with one empty run in the given font and colour. The array may move when it
// grows, so pointers to earlier lines do not survive this call.
int XlsTextLines_AddLine(XlsTextLines* lines, const DrawFontDesc* font, uint32_t colour, int32_t capacity) {
  if (!lines || !font) return VK_ERR_INVALID_PARAMETER;
  if (lines->count >= lines->capacity) {
    // This capacity counts lines and hides the parameter, which counts text bytes. It grows 4, 6,
    // 9, 13 and so on, and a list beyond 2^24 lines is refused.
    const int64_t capacity = lines->capacity < 4 ? 4 : int64_t{lines->capacity} + lines->capacity / 2;
    if (capacity > (1 << 24)) return VK_ERR_NO_MEMORY;
    auto* grown = static_cast<XlsTextLine*>(std::realloc(lines->lines, sizeof(XlsTextLine) * capacity));
    if (!grown) return VK_ERR_NO_MEMORY;  // the old array stays with the list
    lines->lines = grown;
    lines->capacity = static_cast<int32_t>(capacity);
  }
  XlsTextLine* line = new (&lines->lines[lines->count]) XlsTextLine();
  // The line is counted before its run exists. If an allocation below fails, the unfinished line
  // stays in the list, and XlsTextLines_Free can release it because freeing a null pointer does
  // nothing.
  ++lines->count;
  line->runs = static_cast<XlsTextRun*>(std::calloc(1, sizeof(XlsTextRun)));
  if (!line->runs) return VK_ERR_NO_MEMORY;
  XlsTextRun* run = new (line->runs) XlsTextRun();
  line->count = 1;
  run->font = *font;
  run->colour = colour;
  line->height = std::abs(font->logHeight);
  const int32_t cap = capacity > 0 ? capacity : 0;
  // One byte more than the capacity, all zero, so a new run is already a terminated empty string.
  // A negative capacity counts as 0.
  run->text = static_cast<char*>(std::calloc(static_cast<size_t>(cap) + 1, 1));
  if (!run->text) return VK_ERR_NO_MEMORY;
  run->capacity = cap;
  return VK_SUCCESS;
}

// Adds count bytes and keeps the run terminated. The capacity leaves out the terminator's byte.
// The text must not lie in the run's own buffer, which can move before the copy is made.
int XlsTextRun_Append(XlsTextRun* run, const char* text, int32_t count) {
  if (!run || count < 0 || (count > 0 && !text)) return VK_ERR_INVALID_PARAMETER;
  if (count == 0) return VK_SUCCESS;
  if (!run->text || run->length + count > run->capacity) {
    // Doubles from at least 16: 40 bytes into an empty run without capacity go 16, 32, 64, and 65
    // bytes are allocated. On failure the run keeps its old buffer and text.
    int64_t cap = run->capacity > 16 ? run->capacity : 16;
    while (cap < int64_t{run->length} + count) cap *= 2;
    if (cap > (1 << 28)) return VK_ERR_NO_MEMORY;
    auto* grown = static_cast<char*>(std::realloc(run->text, static_cast<size_t>(cap) + 1));
    if (!grown) return VK_ERR_NO_MEMORY;
    if (!run->text) grown[0] = 0;
    run->text = grown;
    run->capacity = static_cast<int32_t>(cap);
  }
  std::memcpy(run->text + run->length, text, static_cast<size_t>(count));
  run->length += count;
  run->text[run->length] = 0;
  return VK_SUCCESS;
}

// Sets how far down each line starts: heights 20 and 20 give 0 and 26, and a total of 52. Adding a
// line or changing a height does not clear the stacked mark, so this has to run again afterwards.
void XlsTextLines_Stack(XlsTextLines* lines) {
  if (!lines) return;
  double sum = 0;
  for (int32_t i = 0; lines->lines && i < lines->count; ++i) {
    lines->lines[i].above = sum;
    sum += std::fabs(lines->lines[i].height) * 1.3;
  }
  lines->total = sum;
  lines->stacked = 1;
}

// Frees the texts, the runs and the array, but not the list object, which can be filled again. The
// sums and widths keep their old values; clearing stacked and measured is what marks them as out
// of date.
void XlsTextLines_Free(XlsTextLines* lines) {
  if (!lines) return;
  for (int32_t i = 0; lines->lines && i < lines->count; ++i) {
    XlsTextLine& line = lines->lines[i];
    for (int32_t r = 0; line.runs && r < line.count; ++r) std::free(line.runs[r].text);
    std::free(line.runs);
  }
  std::free(lines->lines);
  lines->lines = nullptr;
  lines->count = 0;
  lines->capacity = 0;
  lines->stacked = 0;
  lines->measured = 0;
}

// Copies up to count bytes or to the source's terminator and terminates the result: a destination
// of 8 bytes takes at most 7. A null source gives an empty string. The two buffers must not
// overlap.
int XlsCopyBounded(char* destination, size_t destinationSize, const char* source, size_t count) {
  if (!destination || destinationSize == 0) return 0;
  size_t n = 0;
  const size_t limit = count < destinationSize - 1 ? count : destinationSize - 1;
  while (source && n < limit && source[n]) ++n;
  if (n) std::memcpy(destination, source, n);
  destination[n] = 0;
  return 0;
}

void XlsFont_Copy(XlsViewFont* destination, const XlsViewFont* source) {
  if (!destination || !source || destination == source) return;
  // The name goes through a bounded local copy, so the destination's name is terminated even if
  // the source's fills its whole array.
  char face[sizeof destination->desc.faceName];
  XlsCopyBounded(face, sizeof face, source->desc.faceName, sizeof face - 1);
  destination->desc = source->desc;
  std::memcpy(destination->desc.faceName, face, sizeof face);
  destination->colour = source->colour;
}

void XlsFont_InitDefault(XlsViewFont* font) {
  if (!font) return;
  *font = XlsViewFont{};
  // The two heights belong together: 14.67 rounded and negated is -15, the same rule that
  // XlsView_CellMetrics applies after scaling.
  font->desc.height = 14.666666666666666;
  font->desc.logHeight = -15;
  std::strcpy(font->desc.faceName, "Calibri");
  font->colour = 0xFF000000u;
}

void XlsFont_Lookup(XlsViewFont* out, const XlsWorkbook* workbook, int32_t index) {
  if (!out) return;
  // The defaults go in first, so that each early return below leaves a usable font.
  XlsFont_InitDefault(out);
  const XlsGlobals* g = workbook ? workbook->globals : nullptr;
  if (!g || !g->fonts || g->fontCount <= 0) return;
  // A temporary format carries the font index, because XlsXfFont takes a format and not an index.
  // The colour is read separately from the stored font, where the skipped index 4 has to be
  // allowed for.
  XlsXf xf;
  xf.font = index;
  XlsXfFont(workbook, &xf, &out->desc);
  out->colour = g->fonts[xvu::StoredFontIndex(index, g->fontCount)].colour;
}

int32_t XlsWorkbook_CheckStatus(const XlsWorkbook* workbook) { return XlsCallStatusCallback(workbook); }

// Gives null for a blank cell, and for a shared string whose index is outside the table. A shared
// string is returned in place from the workbook's table, so the caller must not free it.
const char* XlsCell_DisplayText(const XlsWorkbook* workbook, const XlsSheet* sheet, const XlsCell* cell) {
  if (!cell || cell->kind == kXlsCellBlank || cell->blank) return nullptr;
  if (cell->kind == kXlsCellShared) {
    const XlsSharedStrings* s = workbook ? workbook->sharedStrings : nullptr;
    const int32_t shared = XlsCellSharedString(*cell);
    if (!s || !s->entries || shared < 0 || shared >= s->unique) return nullptr;
    return s->entries[shared].text;
  }
  return sheet ? XlsCellText(&sheet->cellTexts, *cell) : nullptr;
}

// ---- the border batch ----

int XlsBorderBatch_Flush(XlsBorderBatch* batch, vkdrw::Engine* engine) {
  if (batch->count < 2) {
    batch->count = 0;
    return VK_SUCCESS;
  }
  vkdrw::PointD points[7];
  for (int32_t i = 0; i < batch->count; ++i) points[i] = {batch->points[i][0], batch->points[i][1]};
  const int32_t count = batch->count;
  // Cleared before drawing, so a polyline that fails is not drawn a second time by the next flush.
  batch->count = 0;
  ++batch->drawn;
  return DrawObjs_Polyline(engine, batch->pen, points, count);
}

int XlsBorderBatch_SetPen(XlsBorderBatch* batch, vkdrw::Engine* engine, uint32_t colour, int32_t style,
                          double width) {
  if (!batch || !engine) return VK_ERR_INVALID_PARAMETER;
  if (batch->pen && batch->colour == colour && batch->style == style && batch->width == width) return VK_SUCCESS;
  // The waiting points belong to the old colour and width and must be drawn before that pen goes.
  // The same pen asked for again leaves them waiting, so the polyline can still grow.
  const int status = XlsBorderBatch_Flush(batch, engine);
  if (batch->pen) DrawObjs_DisposeObject(engine, batch->pen);
  batch->pen = nullptr;
  batch->colour = colour;
  batch->style = style;
  batch->width = width;
  // If no pen can be made it stays null, and the next call with the same values tries again.
  DrawObjs_MakePen(engine, colour, style, &batch->pen, nullptr, width);
  return status;
}

int XlsBorderBatch_AddLine(XlsBorderBatch* batch, vkdrw::Engine* engine, double x1, double y1, double x2,
                           double y2) {
  if (!batch || !engine) return VK_ERR_INVALID_PARAMETER;
  // A line that starts exactly where the last one ended extends the polyline: (0,0) to (10,0),
  // then (10,0) to (10,5), become three points. At seven points, the size of the array in the
  // flush, a new polyline begins.
  if (batch->count > 0 && batch->count < 7 && batch->points[batch->count - 1][0] == x1 &&
      batch->points[batch->count - 1][1] == y1) {
    batch->points[batch->count][0] = x2;
    batch->points[batch->count][1] = y2;
    ++batch->count;
    return VK_SUCCESS;
  }
  const int status = XlsBorderBatch_Flush(batch, engine);
  batch->points[0][0] = x1;
  batch->points[0][1] = y1;
  batch->points[1][0] = x2;
  batch->points[1][1] = y2;
  batch->count = 2;
  return status;
}

// Has to end the batch, since the last polyline is still waiting. It is flushed before the pen is
// disposed of, because the flush draws with that pen.
int XlsBorderBatch_Finish(XlsBorderBatch* batch, vkdrw::Engine* engine) {
  if (!batch) return VK_ERR_INVALID_PARAMETER;
  const int status = engine ? XlsBorderBatch_Flush(batch, engine) : VK_SUCCESS;
  if (batch->pen && engine) DrawObjs_DisposeObject(engine, batch->pen);
  batch->pen = nullptr;
  batch->count = 0;
  return status;
}

// ---- what the painters read ----

const XlsSheet* XlsView_CurrentSheet(const XlsWorkbook* workbook) {
  if (!workbook || !workbook->sheets || workbook->currentSheet < 0 || workbook->currentSheet >= workbook->sheetCount)
    return nullptr;
  return &workbook->sheets[workbook->currentSheet];
}

// A missing or unknown name gives the default style for pivots or for tables. Null also comes back
// when no style set has been prepared.
const XlsTableStyle* XlsView_FindStyle(const XlsWorkbook* workbook, const int32_t* name, int pivot) {
  const XlsTableStyles* set = workbook && workbook->globals ? workbook->globals->tableStyles : nullptr;
  if (!set) return nullptr;
  const XlsTableStyle* style = name && name[0] && set->styles ? set->styles->Find(name) : nullptr;
  if (!style) style = pivot ? set->defaultPivot : set->defaultTable;
  return style;
}

// Tells the text painter how to cover a gridline beside this cell. Without a format the marks keep
// their defaults, with the sheet's background as the colour.
XlsCellMarks XlsView_CellMarks(const XlsWorkbook* workbook, const XlsSheet* sheet, const XlsCell& cell) {
  XlsCellMarks marks;
  if (sheet) marks.backgroundColour = sheet->backgroundColour;
  const XlsXf* xf = xvu::XfOf(workbook, cell.xfIndex);
  if (!xf) return marks;
  const XlsXf* right = xf;
  // A merged cell ends in another column, so its right edge is taken from the format kept for the
  // range's last column, not from its own.
  const int32_t m = XlsCellMergedRange(sheet, cell);
  if (sheet && m >= 0 && m < sheet->mergedCount && sheet->merged)
    right = xvu::XfOf(workbook, sheet->merged[m].lastColumnXf);
  marks.drawMark = xf->fillKind;
  marks.backgroundColour = static_cast<int32_t>(xf->patternColour);
  marks.overflowMark = (xf->edges[0].kind != 5 || (right && right->edges[1].kind != 5)) ? 1 : 0;
  return marks;
}

// Belongs before painting, because XlsView_FindStyle only searches the set that is filled here. A
// sheet without tables or pivots needs no set and returns at once.
int XlsView_PrepareSheet(XlsWorkbook* workbook, XlsSheet* sheet) {
  if (!workbook || !sheet) return VK_ERR_INVALID_PARAMETER;
  try {
    if (sheet->tableCount <= 0 && sheet->pivotCount <= 0) return VK_SUCCESS;
    XlsGlobals* g = workbook->globals;
    if (!g) return VK_SUCCESS;
    // Built-in styles are made here, once, so that painting only looks up.
    if (!g->tableStyles) {
      g->tableStyles = new (std::nothrow) XlsTableStyles();
      if (!g->tableStyles) return VK_ERR_NO_MEMORY;
      int status = VK_SUCCESS;
      XlsTableStyles::Init(g->tableStyles, &status);
      if (status != VK_SUCCESS) return status;
    }
    int status = VK_SUCCESS;
    // The styles found are not used here; the calls are made so that the set holds them later. The
    // first failure ends both loops and is what the function returns.
    for (int32_t i = 0; sheet->tables && i < sheet->tableCount && status == VK_SUCCESS; ++i)
      if (sheet->tables[i].styleName) g->tableStyles->Find(sheet->tables[i].styleName, workbook, &status);
    for (int32_t i = 0; sheet->pivotViews && i < sheet->pivotCount && status == VK_SUCCESS; ++i)
      if (sheet->pivotViews[i].styleName) g->tableStyles->Find(sheet->pivotViews[i].styleName, workbook, &status);
    return status;
  } catch (...) {
    return VK_ERR_READER_EXCEPTION;
  }
}
