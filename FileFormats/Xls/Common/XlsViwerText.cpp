// One laid-out line of an XLS cell's text: alignment with margins and
// indent, the spill of unwrapped text over empty neighbours with the
// gridlines under it covered, and the clip at the cells that hold values.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "DrawObjects.h"
#include "Workbook.h"
#include "Wrksheet.h"
#include "XlsViwer.h"
#include "vkdrw.h"
#include "vkstatus.h"

namespace xls_viwer_text_detail {

// An index out of range falls back to format 0, so null comes back only when there is no workbook,
// globals or format table at all. The drawing code then uses its own defaults.
const XlsXf* TextXf(const XlsWorkbook* workbook, int32_t index) {
  const XlsGlobals* g = workbook ? workbook->globals : nullptr;
  if (!g || !g->xfs || g->xfCount <= 0) return nullptr;
  return &g->xfs[index >= 0 && index < g->xfCount ? index : 0];
}

// Left x of column k; beyond the defined columns they follow at the default width.
double ColumnLeft(const XlsSheetGeometry* g, int64_t k) {
  if (k < 0) return 0;
  if (k < g->columnCount) return g->columns[k].x;
  // With 3 defined columns, totalWidth 192 and a default of 64, column 5 starts at 192 + 2 * 64 =
  // 320.
  return g->totalWidth + static_cast<double>(k - g->columnCount) * g->defaultColumnPixels;
}

// Past the defined columns this agrees with ColumnLeft: left plus width of one column is the left
// of the next, which the spill tests depend on.
double ColumnWidth(const XlsSheetGeometry* g, int64_t k) {
  if (k >= 0 && k < g->columnCount) return g->columns[k].width;
  return g->defaultColumnPixels;
}

// A column past the defined ones counts as not shown, so a value stored there neither stops a
// spill nor sets a clip edge.
bool ColumnShown(const XlsSheetGeometry* g, int32_t column) {
  return column >= 0 && column < g->columnCount && !g->columns[column].hidden;
}

// A passed cell of the spill: the cell of the row in that column, if any.
const XlsCell* PassedIn(const XlsSheet* sheet, const std::vector<int32_t>& passed, int64_t column) {
  // The list holds indexes into sheet->cells. Null means the row stores no cell in that column or
  // the spill did not collect it, and the caller then treats the place as plain background.
  for (int32_t i : passed)
    if (sheet->cells[i].column == column) return &sheet->cells[i];
  return nullptr;
}

// Covers one vertical gridline with a stroke 3.0 wide in the colour of what lies around it. If no
// pen can be made the status stays a success: the gridline remains visible, but the text is still
// drawn.
int BoundaryLine(vkdrw::Engine* engine, uint32_t colour, double x, double y1, double y2) {
  vkdrw::Pen* pen = nullptr;
  DrawObjs_MakePen(engine, colour, 0, &pen, nullptr, 3.0);
  int status = VK_SUCCESS;
  if (pen) {
    const vkdrw::PointD a{x, y1}, b{x, y2};
    status = engine->DrawLinePoints(pen, &a, &b);
    DrawObjs_DisposeObject(engine, pen);
  }
  return status;
}

}  // namespace xls_viwer_text_detail

namespace xvt = xls_viwer_text_detail;

// The page engine measures (each page has its own); the workbook's
// measuring engine only when none is given.
XlsViewMetricCache::~XlsViewMetricCache() {
  // The font goes back to the engine that made it, so that engine has to outlive the cache.
  if (measureFont && measureEngine) measureEngine->DisposeObject(measureFont);
}

// Gives the width of one text, and 0 for an empty one. With a cache the font is kept and rebuilt
// only when the engine or the descriptor changes; without one, DrawObjs_MeasureText does the work.
// When there is no engine or measuring fails, the width is estimated from the length and the font.
double XlsView_MeasureWidth(const XlsWorkbook* workbook, vkdrw::Engine* engine, const char* text, int32_t length,
                            const DrawFontDesc& font, XlsViewMetricCache* cache) {
  DrawTextSize size{0, 0};
  if (length <= 0) return 0;
  vkdrw::Engine* measurer = engine ? engine : workbook ? workbook->engine : nullptr;
  if (measurer && cache && text) {
    // As DrawObjs_MeasureText measures, with the font kept between calls.
    if (!cache->measureFont || cache->measureEngine != measurer ||
        std::memcmp(&cache->measureDesc, &font, sizeof font) != 0) {
      // The old font is disposed of before measureEngine is overwritten, because it belongs to the
      // engine that made it and not to the new one.
      if (cache->measureFont) cache->measureEngine->DisposeObject(cache->measureFont);
      cache->measureFont = DrawObjs_CreateFont(measurer, font);
      cache->measureEngine = measurer;
      // Copied byte for byte because the test above compares bytes. A plain assignment need not
      // carry padding over, and differing padding would rebuild the font on later calls.
      std::memcpy(&cache->measureDesc, &font, sizeof font);
    }
    // Without a font the width is 0, not an estimate. measureFont stays null, so the next call
    // tries to make it again.
    if (!cache->measureFont) return 0;
    // The length is an upper limit: a terminator inside it ends the text, so "ab" passed with
    // length 5 is measured as two characters.
    const int32_t n = static_cast<int32_t>(strnlen(text, static_cast<size_t>(length)));
    double measured[2] = {0, 0};
    if (measurer->MeasureString(text, n, cache->measureFont, measured) == 1) return measured[0];
    DrawObjs_EstimateTextSize(n, &font, &size);
    return size.width;
  }
  if (measurer && DrawObjs_MeasureText(measurer, text, length, &font, &size) == VK_SUCCESS) return size.width;
  DrawObjs_EstimateTextSize(length, &font, &size);
  return size.width;
}

// Looks up the font, scales it to the sheet's print scale, and measures the two widths that
// margins and indents are built from. A caller that already has the widths passes null for both
// and gets just the font.
void XlsView_CellMetrics(const XlsWorkbook* workbook, vkdrw::Engine* engine, const XlsSheet* sheet,
                         int32_t fontIndex, XlsViewFont* font, double* w00, double* space, XlsViewMetricCache* cache) {
  XlsFont_Lookup(font, workbook, fontIndex);
  const double scale = sheet && sheet->printScale > 0 ? sheet->printScale : 1.0;
  font->desc.height *= scale;
  // The height is rounded and negated: 14.67 gives -15, and at a print scale of 0.5 the height
  // 7.33 gives -7.
  font->desc.logHeight = -static_cast<int32_t>(font->desc.height + 0.5);
  if (!w00 && !space) return;
  // The key is the font index alone. Widths kept here hold for the scale they were measured at, so
  // one cache must not serve sheets of different print scales.
  for (int32_t i = 0; cache && i < cache->used; ++i)
    if (cache->font[i] == fontIndex) {
      if (w00) *w00 = cache->zeros[i];
      if (space) *space = cache->space[i];
      return;
    }
  DrawFontDesc measure = font->desc;
  // Symbol faces have no digits: margins come from the workbook font.
  if (std::strstr(measure.faceName, "Wingdings")) std::strcpy(measure.faceName, "Calibri");
  // The cache is not passed on, so the font it keeps for cell texts is not displaced by this one.
  const double zeros = XlsView_MeasureWidth(workbook, engine, "00", 2, measure);
  // The space is measured between two digits and the digits are taken off again: 21 for "0 0" less
  // 16 for "00" leaves 5.
  const double gap = XlsView_MeasureWidth(workbook, engine, "0 0", 3, measure) - zeros;
  if (w00) *w00 = zeros;
  if (space) *space = gap;
  if (cache) {
    // The first eight fonts fill the slots in order. After that next goes round the slots and the
    // entry found there is replaced, so used never passes 8.
    const int32_t slot = cache->used < 8 ? cache->used++ : cache->next++ % 8;
    cache->font[slot] = fontIndex;
    cache->zeros[slot] = zeros;
    cache->space[slot] = gap;
  }
}

// Line numbers count from 1, and one outside the list draws nothing and succeeds. The order
// matters: place the text, cover the gridlines it crosses, set the clip, then draw the runs on
// top. With noSpill set, no gridline is covered and no clip is set here.
int XlsView_DrawCellTextLine(const XlsWorkbook* workbook, vkdrw::Engine* engine, const XlsTextLines* lines,
                             int32_t cellIndex, int32_t lineNumber, int32_t noSpill) {
  if (!workbook || !lines) return VK_ERR_INVALID_PARAMETER;
  const XlsSheet* sheet = XlsView_CurrentSheet(workbook);
  if (!sheet || !sheet->cells || cellIndex < 0 || cellIndex >= sheet->cellCount) return VK_ERR_INVALID_PARAMETER;
  if (lineNumber < 1 || lineNumber > lines->count || !lines->lines) return VK_SUCCESS;
  if (!engine) return VK_ERR_INVALID_PARAMETER;
  try {
    const XlsCell& cell = sheet->cells[cellIndex];
    const XlsCellBox box = XlsCellBoxOf(sheet, cell);
    const XlsTextLine& line = lines->lines[lineNumber - 1];
    const XlsXf* xf = xvt::TextXf(workbook, cell.xfIndex);
    XlsViewFont font;
    double w00 = lines->zeros, space = lines->space;
    // A list that was already measured brings its own widths, and the null pointers stop a second
    // measuring. The font is still needed for its character set below.
    XlsView_CellMetrics(workbook, engine, sheet, xf ? xf->font : 0, &font, lines->measured ? nullptr : &w00,
                        lines->measured ? nullptr : &space);
    // The margin is an eighth of the "00" width on both sides: for a width of 16 the text starts 2
    // in and has the box width less 4.
    const double x0 = box.x + 0.125 * w00;
    const double available = box.width - 0.25 * w00;
    // One indent level is three spaces wide, so level 2 with a space of 4 moves the text by 24.
    const double indent = xf && xf->indent ? space * 3 * xf->indent : 0;
    const double w = line.width;
    // 1, 2 and 3 are left, centre and right. Any other value, and 255 for a missing format, is
    // settled by the content: a cell whose value is not NaN goes right, as do two character sets,
    // and other text goes left.
    int align = xf ? xf->horizontal : 255;
    if (align != 1 && align != 2 && align != 3) {
      // Booleans and errors are centred, as in the XLSX plug-in.
      if (cell.kind == kXlsCellBoolean || cell.kind == kXlsCellError) align = 2;
      else if (!std::isnan(cell.value) || font.desc.charSet == 177 || font.desc.charSet == 178) align = 3;
      else if (const char* text = XlsCellText(&sheet->cellTexts, cell); text && std::strcmp(text, "#REF!") == 0)
        align = 2;
      else align = 1;
    }
    // Centring works for text wider than the cell too. With 100 available, a width of 40 starts at
    // x0 + 30 and a width of 140 at x0 - 20, so it runs over both sides equally.
    double x = align == 2 ? x0 - (w - available) * 0.5 : align == 3 ? x0 + available - w : x0;
    x += (align == 1 ? 1 : -1) * indent;
    // Vertical place over all lines of the cell.
    double all = lines->total, before = line.above;
    // A list that went through XlsTextLines_Stack already holds these sums. Otherwise they are
    // formed here with the same factor of 1.3, and the two places have to stay in step: two lines
    // of height 20 give a total of 52, with the second starting 26 down.
    if (!lines->stacked) {
      all = before = 0;
      for (int32_t i = 0; i < lines->count; ++i) {
        const double h = std::fabs(lines->lines[i].height) * 1.3;
        all += h;
        if (i < lineNumber - 1) before += h;
      }
    }
    const int valign = xf ? xf->vertical : 0;
    // 1 centres the block of lines, 2 puts it at the bottom and anything else at the top. A bottom
    // block taller than the cell starts above it: 52 in a cell of 40 begins 12 higher than the
    // box.
    const double top = valign == 1   ? box.y + 0.5 * (box.height - all) + before
                       : valign == 2 ? box.y + box.height - all + before
                                     : box.y + before;
    bool clipped = false;
    if (!noSpill) {
      const XlsSheetGeometry* g = sheet->geometry;
      if (!g || !g->columns) return VK_ERR_INVALID_PARAMETER;
      // The value cells on either side in the same row.
      int32_t prev = -1, next = -1;
      // Both scans rely on the cells of a row lying together in column order. Blank cells and
      // cells of hidden columns are passed over, so the text may run across them.
      for (int32_t i = cellIndex - 1; i >= 0 && sheet->cells[i].row == cell.row; --i) {
        const XlsCell& c = sheet->cells[i];
        if (!c.blank && xvt::ColumnShown(g, c.column)) {
          prev = i;
          break;
        }
      }
      for (int32_t i = cellIndex + 1; i < sheet->cellCount && sheet->cells[i].row == cell.row; ++i) {
        const XlsCell& c = sheet->cells[i];
        if (!c.blank && xvt::ColumnShown(g, c.column)) {
          next = i;
          break;
        }
      }
      const XlsCell* p = prev >= 0 ? &sheet->cells[prev] : nullptr;
      const XlsCell* n = next >= 0 ? &sheet->cells[next] : nullptr;
      const double textStart = x, textEnd = x + w;
      const int64_t c = cell.column;
      const bool fits = textStart >= box.x && textEnd - box.x <= box.width;
      const bool merged = XlsCellMergedRange(sheet, cell) >= 0;
      if (!merged && !fits) {
        // A side spills only if the text passes that edge and the very next column holds no value.
        // A value further away does not prevent the spill but limits how far it goes.
        const bool spillLeft = c != 0 && xvt::ColumnLeft(g, c) > textStart && (!p || p->column != c - 1);
        const bool spillRight = textEnd > xvt::ColumnLeft(g, c) + xvt::ColumnWidth(g, c) && (!n || n->column != c + 1);
        if (spillLeft || spillRight) {
          std::vector<int32_t> passed;
          // m to o are the columns whose left edge gets covered. The starting values make an empty
          // range; a spill to the right that ends inside column c + 2 gives c + 1 to c + 2.
          int64_t m = c + 1, o = c;
          if (spillLeft && p && xvt::ColumnLeft(g, p->column + 1) >= textStart) {
            // The text reaches the value on the left. With that value in column 1 the first edge
            // covered is that of column 3; the edge of column 2 borders the value and stays.
            m = p->column + 2;
            for (int32_t i = prev + 1; i <= cellIndex; ++i) passed.push_back(i);
          } else if (spillLeft) {
            // The text ends before any value on the left, so m moves to the first edge not left of
            // the text. With columns 64 wide and a start at 100, edge 1 at 64 is passed and m
            // becomes 2, at 128.
            m = p ? p->column + 2 : 1;
            while (xvt::ColumnLeft(g, m) < textStart && m <= c) ++m;
            for (int32_t i = cellIndex - 1; i >= 0 && sheet->cells[i].row == cell.row && sheet->cells[i].column >= m - 1;
                 --i)
              passed.push_back(i);
            passed.push_back(cellIndex);
          } else {
            passed.push_back(cellIndex);
          }
          if (spillRight && n && xvt::ColumnLeft(g, n->column) <= textEnd) {
            // The left edge of the value's own column is not covered: a value in column 6 makes 5
            // the last one.
            o = n->column - 1;
            for (int32_t i = cellIndex + 1; i < next; ++i) passed.push_back(i);
          } else if (spillRight) {
            // Bounded: beyond the defined columns only while there is a width to step.
            const int64_t limit = g->defaultColumnPixels > 0 ? c + 65536 : std::max<int64_t>(c, g->columnCount - 1);
            o = c;
            while (o < limit && xvt::ColumnLeft(g, o + 1) < textEnd) ++o;
            for (int32_t i = cellIndex + 1;
                 i < sheet->cellCount && sheet->cells[i].row == cell.row && sheet->cells[i].column < o; ++i)
              passed.push_back(i);
          }
          // The strokes stop half a unit inside the row, which keeps them off the horizontal lines
          // above and below.
          const double y1 = box.y + 0.5, y2 = box.y + box.height - 0.5;
          const uint32_t background = static_cast<uint32_t>(sheet->backgroundColour);
          for (int64_t k = m; k <= o; ++k) {
            const double bx = xvt::ColumnLeft(g, k);
            const XlsCell* left = xvt::PassedIn(sheet, passed, k - 1);
            const XlsCellMarks leftMarks = left ? XlsView_CellMarks(workbook, sheet, *left) : XlsCellMarks();
            // Where the cell to the left has a fill, the gridline must be covered in the fill's
            // colour, or a strip of sheet background would cut through it. Elsewhere the sheet
            // background is right.
            const bool filled = left && leftMarks.drawMark != 1;
            int status = VK_SUCCESS;
            if (k == m) {
              if (!filled) status = xvt::BoundaryLine(engine, background, bx, y1, y2);
              else if (leftMarks.overflowMark)
                status = xvt::BoundaryLine(engine, static_cast<uint32_t>(leftMarks.backgroundColour), bx, y1, y2);
            } else if (filled) {
              const XlsCell* here = xvt::PassedIn(sheet, passed, k);
              if (leftMarks.overflowMark || (here && XlsView_CellMarks(workbook, sheet, *here).overflowMark)) {
                const uint32_t colour = static_cast<uint32_t>(leftMarks.backgroundColour);
                const XlsCellBox leftBox = XlsCellBoxOf(sheet, *left);
                status = xvt::BoundaryLine(engine, colour, leftBox.x, y1, y2);
                if (status == VK_SUCCESS) status = xvt::BoundaryLine(engine, colour, leftBox.x + leftBox.width, y1, y2);
              }
            } else {
              status = xvt::BoundaryLine(engine, background, bx, y1, y2);
            }
            if (status != VK_SUCCESS) return status;
          }
        }
      }
      // Clip at the neighbouring values, unless the text stays inside.
      if ((!p && !n) || box.width > textEnd - box.x) {
        if (box.height > line.height && !merged) {
          // In paint mode 2 the clip that is already on the engine is left in place.
          if (workbook->paintMode != 2) DrawObjs_ResetClip(engine, 0);
        } else {
          clipped = true;
        }
      } else {
        clipped = true;
      }
      if (clipped) {
        double l, t, r, b;
        if (merged) {
          l = static_cast<int32_t>(box.x);
          t = static_cast<int32_t>(box.y);
          r = l + static_cast<int32_t>(box.width);
          b = t + static_cast<int32_t>(box.height);
        } else {
          const XlsCellBox previousBox = p ? XlsCellBoxOf(sheet, *p) : XlsCellBox();
          // The clip runs from the right edge of the previous value to the left edge of the next,
          // cut to whole pixels: 128.6 becomes 128. With no value on a side, it reaches to 0 or to
          // the sheet's width.
          l = p ? static_cast<int32_t>(previousBox.x + previousBox.width) : 0;
          r = n ? static_cast<int32_t>(XlsCellBoxOf(sheet, *n).x) : static_cast<int32_t>(sheet->width);
          t = static_cast<int32_t>(box.y);
          b = static_cast<int32_t>(box.y + box.height);
        }
        // This return comes before the clip is set, so there is nothing to undo.
        if (XlsView_Culled(workbook, l, t, r, b)) return VK_SUCCESS;
        DrawObjs_SetClipRect(engine, l, t, r, b);
      }
    }
    int status = VK_SUCCESS;
    double xi = x;
    for (int32_t i = 0; line.runs && i < line.count; ++i) {
      const XlsTextRun& run = line.runs[i];
      const int32_t length = run.text ? static_cast<int32_t>(std::strlen(run.text)) : 0;
      // Runs of different sizes share their lower edge: in a line of height 20 a run with
      // logHeight -15 is placed 5 lower than the top.
      const double y = top + line.height - std::abs(run.font.logHeight);
      status = length > 0 ? DrawObjs_DrawTextBox(engine, run.text, length, &run.font, run.colour, 0, xi, y, 0, 0, 0, 0)
                          : VK_SUCCESS;
      // The position moves on even when a run is empty or failed, so the runs after it keep their
      // places.
      xi += run.width;
    }
    // The clip is lifted whatever the runs returned, or it would also cut the cells drawn next.
    if (clipped) DrawObjs_ResetClip(engine, 0);
    return status;
  } catch (...) {
    return VK_ERR_EXCEPTION;
  }
}
