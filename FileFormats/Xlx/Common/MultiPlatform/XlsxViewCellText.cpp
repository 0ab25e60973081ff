// Drawing a cell's text lines: the line origin from the alignment, wrapped
// text clipped to its cell, unwrapped text running over empty neighbours
// (covering the gridlines it crosses) and the icon of an icon-set rule.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

#include "DrawObjects.h"
#include "DrawPicture.h"
#include "XlsxCells.h"
#include "XlsxModel.h"
#include "XlsxStyles.h"
#include "XlsxView.h"
#include "vkbitmap.h"
#include "vkdrw.h"
#include "vkstatus.h"

namespace xlsx_view_cell_text_detail {

// Held as plain int32_t and compared with the format's alignment value, so the numbers must stay
// as they are. Only centre, centre-continuous, right and left have a case of their own in
// TextLineOrigin; general text, fill, justify and distributed follow the reading direction.
enum Horizontal { kGeneral = 0, kLeft = 1, kCenter = 2, kRight = 3, kFill = 4, kJustify = 5, kCenterContinuous = 6,
                  kDistributed = 7 };
// Compared with the format's vertical value, where a negative number means none was given.
// TextLineOrigin singles out middle and bottom; top and both spread-out values start at the cell's
// top.
enum Vertical { kTop = 0, kMiddle = 1, kBottom = 2, kVJustify = 3, kVDistributed = 4 };

// Works on a copy of the font because the face may be swapped. "Calibri" is shorter than the
// "Wingdings" just found in the buffer, so the copy cannot overrun it. A width that is not finite
// becomes 0, which keeps it out of every later coordinate.
double MeasureWidth(vkdrw::Engine* engine, const char* text, const DrawFontDesc& font) {
  DrawFontDesc f = font;
  // Symbol faces measure their side space in a text face.
  if (std::strstr(f.faceName, "Wingdings")) std::strcpy(f.faceName, "Calibri");
  DrawTextSize size{};
  DrawObjs_MeasureText(engine, text, static_cast<int32_t>(std::strlen(text)), &f, &size);
  return std::isfinite(size.width) ? size.width : 0;
}

// Widths of "00" and "0 0" of the last fonts of this thread's page: every
// line asks for them, and each measure makes an engine font.
struct SideSpace {
  // The difference w0s0 - w00 is the width of one space, measured between digits. With 16 and 20 a
  // space is 4.
  double w00, w0s0;
};
// A ring of eight entries per thread, searched by engine pointer and font bytes, so no lock is
// needed. Fonts are compared bytewise: two descriptions that differ in any byte up to the end of
// the face name get separate entries.
SideSpace SideSpaceOf(vkdrw::Engine* engine, const DrawFontDesc& font) {
  struct Entry {
    vkdrw::Engine* engine;
    DrawFontDesc font;
    SideSpace space;
  };
  thread_local Entry entries[8];
  thread_local int next = 0;
  // The record's tail past the face name is padding.
  constexpr size_t kCompared = offsetof(DrawFontDesc, faceName) + sizeof font.faceName;
  for (const Entry& e : entries)
    if (e.engine == engine && std::memcmp(&e.font, &font, kCompared) == 0) return e.space;
  Entry& e = entries[next];
  // The slot after 7 is 0 again, so the entry filled longest ago is the next to be overwritten,
  // whether or not it was used since.
  next = (next + 1) % 8;
  e.engine = engine;
  e.font = font;
  e.space = {MeasureWidth(engine, "00", font), MeasureWidth(engine, "0 0", font)};
  return e.space;
}

struct LineOrigin {
  double x, y;
};

// Gives the top left corner of one line in page pixels, margins included. Horizontal placement
// uses that line's own width, vertical placement the height of all lines plus the line's offset. A
// missing line counts as width 0 and offset 0, which lets DrawIcon ask for an origin when the cell
// has no text.
LineOrigin TextLineOrigin(const XlsxWorkbook* workbook, vkdrw::Engine* engine, const XlsxCell* cell, double cellX,
                          const XlsxTextLines* lines, int32_t lineIndex, const DrawFontDesc& font) {
  const XlsxTextLine* line = XlsxTextLines_Line(lines, lineIndex);
  const XlsxCellFormat* format = XlsxView_CellFormat(workbook, cell->style);
  int32_t h = format ? format->alignment.horizontal : -1;
  if (h < 0) h = kGeneral;
  const bool binary = workbook->formatId == static_cast<uint32_t>(kXlsxFormatXlsb);
  const bool applies = format && format->applyAlignment;
  // General alignment goes by the value's type: booleans and errors are centred, numbers and dates
  // go right. Other kinds stay general and follow the reading direction below.
  if (!format || h == kGeneral || (binary && h == kGeneral)) {
    if (cell->kind == kXlsxCellBoolean || cell->kind == kXlsxCellError) h = kCenter;
    else if (cell->kind == kXlsxCellNumber || cell->kind == kXlsxCellDate) h = kRight;
  }
  const SideSpace space = SideSpaceOf(engine, font);
  const double w00 = space.w00, w0s0 = space.w0s0;
  // The side space is a quarter of a digit's width. With w00 = 16 and w0s0 = 20 the pad is 2, and
  // an indent of 2 gives 3 * 4 * 2 = 24 pixels.
  const double pad = w00 / 8;
  const double indent = 3 * (w0s0 - w00) * (format ? format->alignment.indent : 0);
  const double left = workbook->marginLeftPx + cellX + pad;
  const double lineWidth = line ? line->width : 0;
  // The start of a line that ends one pad before the cell's right edge. A cell at 100, 64 wide,
  // with pad 2 and a line of 30 gives 100 + 64 - 2 - 30 = 132. A line wider than the cell starts
  // left of it, which is how right-aligned text runs over to the left.
  const double rightX = workbook->marginLeftPx + cellX + cell->width - pad - lineWidth;
  // Either the font's character set or a reading order of 2 makes the text right-to-left. This
  // decides the side only where the alignment leaves it open or is not applied.
  const bool rtl = font.charSet == 177 || font.charSet == 178 ||
                   (format && format->alignment.readingOrder == 2);
  LineOrigin o{left, 0};
  int placement = 0;  // 0 left, 1 right, 2 centre
  switch (h) {
    case kCenter:
    // Centred within its own cell, exactly like kCenter; the neighbouring columns play no part.
    case kCenterContinuous:
      placement = 2;
      break;
    case kRight:
      placement = 1;
      break;
    case kLeft:
      placement = 0;
      break;
    default:
      placement = rtl ? 1 : 0;
      break;
  }
  // Numbers, dates, booleans and errors keep their type alignment even when
  // the format does not apply its own.
  if (!applies && h != kRight && h != kCenter) placement = rtl ? 1 : 0;
  // The indent pushes text away from the edge it is aligned to: added on the left, subtracted on
  // the right. Centring shares the room between the pads: 64 wide, pad 2 and a line of 30 leave
  // (64 - 4 - 30) / 2 = 15 before the text.
  if (placement == 0) o.x = left + indent;
  else if (placement == 1) o.x = rightX - indent;
  else o.x = left + (cell->width - 2 * pad - lineWidth) / 2 - indent;
  const double total = XlsxTextLines_TotalHeight(lines);
  const double offset = line ? line->yOffset : 0;
  const double top = workbook->marginTopPx + cell->y;
  const int32_t count = XlsxTextLines_Count(lines);
  int32_t v = format ? format->alignment.vertical : -1;
  // An explicit vertical alignment counts only when the format applies it. Otherwise text sits at
  // the bottom, unless several lines are far too tall for the cell.
  if (applies && v >= 0) {
    if (v == kMiddle) o.y = top + (cell->height - total) / 2 + offset;
    else if (v == kBottom) {
      o.y = top + cell->height - total + offset;
      if (binary && count > 1 && cell->height < 0.515 * total) o.y = top + offset;
    } else {
      o.y = top + offset;
    }
  } else if (count <= 1 || cell->height >= 0.515 * total) {
    o.y = top + cell->height - total + offset;
  } else {
    o.y = top + offset;
  }
  return o;
}

int DrawLine(XlsxWorkbook* workbook, vkdrw::Engine* engine, const XlsxCell* cell, double cellX,
             const XlsxTextLines* lines, int32_t lineIndex, const DrawFontDesc& cellFont) {
  const XlsxTextLine* line = XlsxTextLines_Line(lines, lineIndex);
  if (!line) return VK_SUCCESS;
  const LineOrigin o = TextLineOrigin(workbook, engine, cell, cellX, lines, lineIndex, cellFont);
  double x = o.x;
  for (int32_t k = 0; k < line->runCount; ++k) {
    const XlsxTextRunOut* run = XlsxTextLines_Run(lines, line->firstRun + k);
    if (!run) break;
    if (run->length > 0) {
      // Smaller runs sit on the line's bottom.
      const double y = o.y + line->height - std::abs(run->font.logHeight);
      const int status = DrawObjs_DrawTextBox(engine, run->text, run->length, &run->font, run->color, 0, x, y, 0, 0,
                                              0, 0);
      if (status < 0) return status;
    }
    // Advances by the width stored at layout, for empty runs too, so the drawn runs add up to the
    // line width that the alignment was worked out from.
    x += run->width;
  }
  return VK_SUCCESS;
}

// Clip to a rectangle (x1, y1, x2, y2), inside the print clip in page mode 2.
void SetCellClip(XlsxWorkbook* workbook, vkdrw::Engine* engine, double x1, double y1, double x2, double y2) {
  if (workbook->pageMode == kXlsxPrintPages) {
    // The earlier clip is dropped first and the page clip is worked into the new rectangle
    // instead. Each call must be followed by RestoreClip, or later cells stay cut to this one.
    DrawObjs_ResetClip(engine, 0);
    x1 = std::max(x1, workbook->pageClip[0]);
    y1 = std::max(y1, workbook->pageClip[1]);
    x2 = std::min(x2, workbook->pageClip[2]);
    y2 = std::min(y2, workbook->pageClip[3]);
    // A cell outside the page clip would give a rectangle with its edges crossed. For x1 = 900 and
    // a page clip ending at 800, x2 becomes 900: an empty clip, not a negative width.
    if (x2 < x1) x2 = x1;
    if (y2 < y1) y2 = y1;
  }
  DrawObjs_SetClipRect(engine, x1, y1, x2, y2);
}

// Undoes SetCellClip. Printed pages get their page clip back; the other page modes go on without a
// clip.
void RestoreClip(XlsxWorkbook* workbook, vkdrw::Engine* engine) {
  DrawObjs_ResetClip(engine, 0);
  if (workbook->pageMode == kXlsxPrintPages)
    DrawObjs_SetClipRect(engine, workbook->pageClip[0], workbook->pageClip[1], workbook->pageClip[2],
                         workbook->pageClip[3]);
}

// A differential fill is asked first, but one of kind none does not hide the format's own fill. A
// fill index outside the list counts as no fill.
bool CellHasFill(const XlsxWorkbook* workbook, const XlsxCell* cell) {
  const VuviVodurezeduzov::StyleSheet* styles = workbook->styles;
  if (!styles) return false;
  if (const XlsxDxf* dxf = styles->Dxf(cell->dxf))
    if ((dxf->flags & kDxfFill) && dxf->fill.kind != kFillNone) return true;
  const XlsxCellFormat* format = XlsxView_CellFormat(workbook, cell->style);
  return format && format->applyFill && styles->fills && format->fillId >= 0 && format->fillId < styles->fillCount &&
         styles->fills[format->fillId].kind != kFillNone;
}

// Background strokes over the column boundaries the text crosses, from
// left to right, so the gridlines under overflowing text disappear. Empty
// filled neighbours keep their boundary.
int CoverGridLines(XlsxWorkbook* workbook, XlsxSheet* sheet, vkdrw::Engine* engine, const XlsxCell* cell,
                   double textLeft, double textRight, double limitLeft, double limitRight, size_t cellIndex) {
  const XlsxSheetGeometry& g = sheet->geometry;
  const XlsxCellList& list = sheet->cells->list;
  vkdrw::Pen* pen = nullptr;
  // The stroke is 3 wide in the sheet's background colour, enough to cover a thin gridline and its
  // soft edges.
  DrawObjs_MakePen(engine, sheet->backgroundColor, 0, &pen, nullptr, 3.0);
  // The strokes stop half a pixel inside the row, so the horizontal gridlines above and below
  // survive. A cell at 100 with height 20 is covered from 100.5 to 119.5.
  const double y1 = workbook->marginTopPx + cell->y + 0.5, y2 = y1 + cell->height - 1;
  int status = VK_SUCCESS;
  // The cells of the row stand together in the list, ordered by column.
  size_t rowFirst = cellIndex, rowEnd = cellIndex + 1;
  while (rowFirst > 0 && list[rowFirst - 1] && list[rowFirst - 1]->row == cell->row) --rowFirst;
  while (rowEnd < list.size() && list[rowEnd] && list[rowEnd]->row == cell->row) ++rowEnd;
  // Binary search between rowFirst and rowEnd for the first cell not left of the column. It relies
  // on the row's cells being sorted by column; a column without a cell of its own is not filled.
  auto filledEmpty = [&](uint32_t column) {
    size_t low = rowFirst, high = rowEnd;
    while (low < high) {
      const size_t mid = low + (high - low) / 2;
      if (list[mid]->column < column) low = mid + 1;
      else high = mid;
    }
    if (low == rowEnd || list[low]->column != column) return false;
    return list[low]->noValue && CellHasFill(workbook, list[low]);
  };
  // Boundaries are column lefts; walk the columns the text spans only.
  // Boundaries less than a pixel from the last one drawn are covered by its
  // stroke, which keeps columns of no width from costing a line each.
  double last = -1e300;
  // Boundary c lies between columns c - 1 and c, so both are asked about their fill. The walk ends
  // where the text starts or where the left neighbour with a value ends, whichever comes first.
  for (int32_t c = static_cast<int32_t>(cell->column); c > 1; --c) {
    const double edge = g.ColumnX(c) + workbook->marginLeftPx;
    if (edge <= textLeft || edge <= limitLeft) break;
    if (c == static_cast<int32_t>(cell->column) || std::fabs(edge - last) < 1) continue;
    if (!filledEmpty(static_cast<uint32_t>(c)) && !filledEmpty(static_cast<uint32_t>(c - 1))) {
      status = DrawObjs_Line(engine, pen, edge, y1, edge, y2);
      last = edge;
    }
    if (status != VK_SUCCESS) break;
  }
  last = -1e300;
  // Starts at the cell's own right edge and ends at the text's end or at the next cell with a
  // value, so the cost follows the length of the text and not the column limit.
  for (int32_t c = static_cast<int32_t>(cell->column) + 1; c <= kXlsxMaxColumns && status == VK_SUCCESS; ++c) {
    const double edge = g.ColumnX(c) + workbook->marginLeftPx;
    if (edge >= textRight || edge >= limitRight) break;
    if (std::fabs(edge - last) < 1) continue;
    if (!filledEmpty(static_cast<uint32_t>(c)) && !filledEmpty(static_cast<uint32_t>(c - 1))) {
      status = DrawObjs_Line(engine, pen, edge, y1, edge, y2);
      last = edge;
    }
  }
  // Both loops leave by break and never by return, so the pen is released after a failed stroke as
  // well.
  DrawObjs_DisposeIfSet(engine, pen);
  return status;
}

// The built-in picture of the chosen icon at the line origin: 1 or a failure.
int DrawIcon(XlsxWorkbook* workbook, XlsxSheet* sheet, vkdrw::Engine* engine, const XlsxCell* cell,
             const XlsxIconRule& rule, const XlsxTextLines* lines, const DrawFontDesc& font) {
  // Sets with another number of icons draw no picture and still count as success, so the cell's
  // text goes on as usual.
  if (rule.iconCount != 3) return VK_SUCCESS;
  const double v = std::isfinite(cell->number) ? cell->number : 0;
  int32_t chosen = -1;
  const int32_t* t = rule.thresholds;
  // Tested from the highest threshold down, with the count checked before each read of t. With the
  // two thresholds 33 and 67, a value of 20 chooses 0, 50 chooses 1, and 67 chooses 2, as a value
  // equal to a threshold belongs to the upper side.
  if (rule.thresholdCount >= 4 && v >= t[3]) chosen = 4;
  else if (rule.thresholdCount >= 3 && t[2] <= v) chosen = 3;
  else if (rule.thresholdCount >= 2 && t[1] <= v) chosen = 2;
  else if (rule.thresholdCount >= 2 && t[0] <= v && v < t[1]) chosen = 1;
  else if (rule.thresholdCount >= 1 && t[0] <= v) chosen = 1;
  else if (rule.thresholdCount >= 1 && v < t[0]) chosen = 0;
  if (chosen < 0 || chosen > 2) return VK_SUCCESS;
  BITMAPHANDLE icon{};
  XlsxView_LoadCfIcon(workbook->loadRecord, &icon, rule.iconSets[chosen], rule.iconIds[chosen]);
  // The allocated flag tells whether a picture came, not the loader's result; the handle starts
  // zeroed so that the flag is clear unless the loader sets it.
  if (!(icon.Flags & VK_BMF_ALLOCATED)) return VK_SUCCESS;
  int status = VK_SUCCESS;
  if (icon.Width > 0 && icon.Height > 0) {
    const LineOrigin o = TextLineOrigin(workbook, engine, cell, XlsxCell_X(sheet, cell), lines, 0, font);
    const double h = std::abs(font.logHeight);
    // The icon is as tall as the font and keeps its proportions: a 32 x 16 picture at font height
    // 12 is drawn 24 wide. The test above keeps the height from being a zero divisor.
    const vkdrw::RectD dest{o.x, o.y, h * icon.Width / icon.Height, h};
    status = DrawObjs_DrawImage(engine, &icon, &dest, nullptr);
  }
  V_FreeBitmap(&icon);
  return status;
}

}  // namespace xlsx_view_cell_text_detail

int XlsxView_TextLineOrigin(const XlsxWorkbook* workbook, const XlsxSheet* sheet, vkdrw::Engine* engine,
                            const XlsxCell* cell, const XlsxTextLines* lines, int32_t lineIndex,
                            const DrawFontDesc& font, double* x, double* y) {
  // The inner function accepts a missing line and would give an origin for an empty one, so the
  // line is checked here, before x and y are written.
  if (!workbook || !sheet || !cell || !x || !y || !XlsxTextLines_Line(lines, lineIndex))
    return VK_ERR_INVALID_PARAMETER;
  const xlsx_view_cell_text_detail::LineOrigin o = xlsx_view_cell_text_detail::TextLineOrigin(
      workbook, engine, cell, XlsxCell_X(sheet, cell), lines, lineIndex, font);
  *x = o.x;
  *y = o.y;
  return VK_SUCCESS;
}

// Takes an index and not a cell, because the neighbours in the list decide how far the text may
// run. The order matters: lines are laid out first, then the icon, then the gridline cover, and
// the text last.
int XlsxView_DrawCellText(XlsxWorkbook* workbook, XlsxSheet* sheet, vkdrw::Engine* engine, size_t cellIndex) {
  namespace d = xlsx_view_cell_text_detail;
  if (!workbook || !sheet || !engine || !sheet->cells || cellIndex >= sheet->cells->list.size())
    return VK_ERR_INVALID_PARAMETER;
  const XlsxCellList& list = sheet->cells->list;
  const XlsxCell* cell = list[cellIndex];
  if (!cell) return VK_ERR_INVALID_PARAMETER;
  const XlsxCellFormat* format = XlsxView_CellFormat(workbook, cell->style);
  const int32_t wrap = format && format->alignment.wrapText ? 1 : 0;
  XlsxTextLines* lines = nullptr;
  int status = XlsxView_CellLines(workbook, sheet, engine, cell, wrap, &lines);
  if (status != VK_SUCCESS) return status;
  const double scale = sheet->geometry.scaled ? sheet->geometry.scale : 1.0;
  DrawFontDesc font;
  XlsxView_CellFont(workbook, cell->style, scale, &font, nullptr);
  const XlsxSheetCells& cells = *sheet->cells;
  bool showText = true;
  // A negative entry means no icon rule, and cellIcon may be shorter than the cell list. Wrapped
  // cells get no icon.
  if (!wrap && cellIndex < cells.cellIcon.size() && cells.cellIcon[cellIndex] >= 0) {
    const XlsxIconRule& rule = cells.iconRules[static_cast<size_t>(cells.cellIcon[cellIndex])];
    if (rule.hasIconSet) {
      // A rule that hides the value leaves the icon standing alone; the text is dropped at the
      // test below.
      showText = rule.showValue != 0;
      status = d::DrawIcon(workbook, sheet, engine, cell, rule, lines, font);
    }
  }
  const int32_t count = XlsxTextLines_Count(lines);
  if (status != VK_SUCCESS || !showText || count == 0) {
    XlsxTextLines_Free(lines);
    return status;
  }
  const double cellX = XlsxCell_X(sheet, cell);
  const double left = workbook->marginLeftPx + cellX, top = workbook->marginTopPx + cell->y;
  if (wrap) {
    // Wrapped text never leaves its cell, so neighbours and gridlines need no look. All lines are
    // drawn, and the clip is restored even when one of them fails.
    d::SetCellClip(workbook, engine, left, top, left + cell->width, top + cell->height);
    for (int32_t k = 0; k < count && status == VK_SUCCESS; ++k) status = d::DrawLine(workbook, engine, cell, cellX, lines, k, font);
    d::RestoreClip(workbook, engine);
    XlsxTextLines_Free(lines);
    return status;
  }
  // Neighbours with values in the same row.
  const XlsxCell* leftNeighbour = nullptr;
  const XlsxCell* rightNeighbour = nullptr;
  // Cells without a value are passed over, even styled ones, since text may run across them. The
  // nearest cell with a value, or the end of the row, ends the search; the post-decrement lets the
  // unsigned index stop at 0.
  for (size_t k = cellIndex; k-- > 0;) {
    const XlsxCell* c = list[k];
    if (!c || c->row != cell->row) break;
    if (!c->noValue) {
      leftNeighbour = c;
      break;
    }
  }
  for (size_t k = cellIndex + 1; k < list.size(); ++k) {
    const XlsxCell* c = list[k];
    if (!c || c->row != cell->row || c->column > static_cast<uint32_t>(sheet->geometry.columnCount)) break;
    if (!c->noValue) {
      rightNeighbour = c;
      break;
    }
  }
  const XlsxTextLine* line = XlsxTextLines_Line(lines, 0);
  const d::LineOrigin o = d::TextLineOrigin(workbook, engine, cell, cellX, lines, 0, font);
  const double textLeft = o.x, textRight = o.x + (line ? line->width : 0);
  // Merged cells never count as overflowing; their text is clipped to the range further down.
  const bool overflows = !cell->merged && (textLeft < left || textRight > left + cell->width);
  const double limitLeft = workbook->marginLeftPx + (leftNeighbour ? XlsxCell_X(sheet, leftNeighbour) + leftNeighbour->width : 0);
  // With no neighbour on the right the limit lies a million pixels past the sheet's end, which in
  // practice means none. On the left, the sheet's own edge is the limit.
  const double limitRight = workbook->marginLeftPx +
                            (rightNeighbour ? XlsxCell_X(sheet, rightNeighbour) : std::max(sheet->usedWidth, sheet->geometry.endX) + 1e6);
  // Has to come before the text, or the background strokes would cut through the letters.
  if (overflows && workbook->showGridLines)
    status = d::CoverGridLines(workbook, sheet, engine, cell, textLeft, textRight, limitLeft, limitRight, cellIndex);
  const double lineHeight = line ? 1.3 * line->height : 0;
  const bool fits = textLeft >= left && textRight <= left + cell->width;
  if (status == VK_SUCCESS) {
    // Drawing without a clip needs a cell at least 1.3 times the line height (26 for a line of 20)
    // and text that fits or has no neighbour with a value on either side. Anything else is
    // clipped: vertically to the cell, sideways to the neighbours or to the merged range.
    if (!cell->merged && cell->height >= lineHeight && (fits || (!leftNeighbour && !rightNeighbour))) {
      status = d::DrawLine(workbook, engine, cell, cellX, lines, 0, font);
    } else {
      double x1 = limitLeft, x2 = limitRight;
      if (cell->merged) {
        x1 = left;
        x2 = left + cell->width;
      }
      double a[2] = {x1, top}, b[2] = {x2, top + cell->height};
      if (!XlsxView_TestsVisibility(workbook) || XlsxView_IsRectVisible(workbook, a, b)) {
        d::SetCellClip(workbook, engine, x1, top, x2, top + cell->height);
        status = d::DrawLine(workbook, engine, cell, cellX, lines, 0, font);
        d::RestoreClip(workbook, engine);
      }
    }
  }
  XlsxTextLines_Free(lines);
  return status;
}
