// The cell pass of an XLS page: backgrounds of formatted rows and blank
// cells first, then every value cell with its fill, borders and text laid
// out into lines (rich-text runs, line breaks, word wrap).
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <new>
#include <vector>

#include "DrawObjects.h"
#include "Workbook.h"
#include "WorkbookTableStyles.h"
#include "chart/NumFmt.h"
#include "Wrksheet.h"
#include "XlsViwer.h"
#include "vkdrw.h"
#include "vkstatus.h"

namespace xls_viwer_cells_detail {

const XlsXf* PassXf(const XlsWorkbook* workbook, int32_t index) {
  const XlsGlobals* g = workbook ? workbook->globals : nullptr;
  if (!g || !g->xfs || g->xfCount <= 0) return nullptr;
  return &g->xfs[index >= 0 && index < g->xfCount ? index : 0];
}

// Bytes of the UTF-8 sequence that starts with b (1 for a stray byte).
int32_t Utf8Length(uint8_t b) {
  if (b >= 0xF0 && b < 0xF8) return 4;
  if (b >= 0xE0) return b < 0xF0 ? 3 : 1;
  if (b >= 0xC0) return 2;
  return 1;
}

// The byte offset of UTF-16 position units in text (clamped to its end).
int32_t ByteOfUnit(const char* text, int32_t length, int32_t units) {
  int32_t at = 0, unit = 0;
  while (at < length && unit < units) {
    const int32_t n = Utf8Length(static_cast<uint8_t>(text[at]));
    unit += n == 4 ? 2 : 1;
    at += n;
  }
  return at < length ? at : length;
}

// The first pivot table holding the cell, and its style's overrides.
struct PivotOverride {
  bool applies = false;
  bool bold = false;
  bool colour = false;
  uint32_t textColour = 0;
};

PivotOverride PivotOf(const XlsWorkbook* workbook, const XlsSheet* sheet, const XlsCell& cell) {
  PivotOverride out;
  for (int32_t i = 0; sheet->pivotViews && i < sheet->pivotCount; ++i) {
    const uint16_t* a = sheet->pivotViews[i].area;
    if (cell.row < a[0] || cell.row > a[1] || cell.column < a[2] || cell.column > a[3]) continue;
    const XlsTableStyle* style = XlsView_FindStyle(workbook, sheet->pivotViews[i].styleName, 1);
    if (!style) return out;
    out.applies = true;
    for (int32_t e = 0; style->elements && e < style->count; ++e)
      if (style->elements[e].type == 0 && style->elements[e].bold) out.bold = true;
    if (style->wholeFill && (cell.row < a[5] || cell.column != 0)) {
      out.colour = true;
      out.textColour = style->wholeColour2;
    }
    return out;
  }
  return out;
}

class CellLayout {
public:
  CellLayout(const XlsWorkbook* workbook, vkdrw::Engine* engine, const XlsSheet* sheet, XlsTextLines* lines,
             XlsViewMetricCache* cache)
      : wb_(workbook), engine_(engine), sheet_(sheet), lines_(lines), cache_(cache) {}

  int Run(const XlsCell& cell) {
    const XlsXf* xf = PassXf(wb_, cell.xfIndex);
    wraps_ = xf && xf->wrap;
    pivot_ = sheet_->pivotCount > 0 ? PivotOf(wb_, sheet_, cell) : PivotOverride();
    XlsViewFont base;
    double w00 = 0, space = 0;
    XlsView_CellMetrics(wb_, engine_, sheet_, xf ? xf->font : 0, &base, &w00, &space, cache_);
    // The line painter takes the same margins.
    lines_->zeros = w00;
    lines_->space = space;
    lines_->measured = 1;
    if (pivot_.bold) base.desc.weight = 700;
    // A colour tag of the number format's section ([Red], [Color10]).
    if ((cell.kind == kXlsCellNumber || cell.kind == kXlsCellDateTime) && !std::isnan(cell.value) && xf &&
        wb_->globals) {
      const int32_t* code = wb_->GetNumberFormat(xf->format);
      size_t units = 0;
      bool tagged = false;
      for (; code && code[units] && units < size_t(kXlsTextBuffer - 1); ++units) tagged |= code[units] == '[';
      char utf8[kXlsTextBuffer * 3 + 1];
      if (tagged && XlsWideToUtf8Into(utf8, code, units) > 0) {
        const int32_t tag = NumFmt_SectionColour(utf8, cell.value);
        if (tag >= 0) base.colour = wb_->globals->GetPaletteColour(uint32_t(tag));
      }
    }
    available_ = static_cast<int32_t>(XlsCellWidth(sheet_, cell) - 0.25 * w00);
    int status = XlsTextLines_AddLine(lines_, &base.desc, ColourOf(base), 0);
    if (status != VK_SUCCESS) return status;
    text_ = XlsCell_DisplayText(wb_, sheet_, &cell);
    if (!text_) return VK_SUCCESS;
    const int32_t length = static_cast<int32_t>(std::strlen(text_));
    const XlsSharedString* entry = nullptr;
    const int32_t shared = XlsCellSharedString(cell);
    if (shared >= 0 && wb_->sharedStrings && wb_->sharedStrings->entries && shared < wb_->sharedStrings->unique)
      entry = &wb_->sharedStrings->entries[shared];
    if (!entry || entry->runCount == 0 || !entry->runs) return Segment(0, length, base, true);
    // Segment 0 in the base font, then each run's text in its font.
    int32_t start = 0;
    XlsViewFont font = base;
    for (int32_t k = 0; k <= entry->runCount; ++k) {
      int32_t end = length;
      if (k < entry->runCount) {
        const uint8_t* r = entry->runs + 4 * k;
        end = ByteOfUnit(text_, length, r[0] | r[1] << 8);
        if (end < start) end = start;
      }
      status = Segment(start, end, font, k == 0);
      if (status != VK_SUCCESS) return status;
      if (k < entry->runCount) {
        const uint8_t* r = entry->runs + 4 * k;
        XlsView_CellMetrics(wb_, engine_, sheet_, r[2] | r[3] << 8, &font, nullptr, nullptr);
        if (pivot_.bold) font.desc.weight = 700;
      }
      start = end;
    }
    return VK_SUCCESS;
  }

private:
  uint32_t ColourOf(const XlsViewFont& f) const { return pivot_.colour ? pivot_.textColour : f.colour; }
  XlsTextLine& Line() { return lines_->lines[lines_->count - 1]; }
  XlsTextRun& Current() {
    XlsTextLine& l = Line();
    return l.runs[l.count - 1];
  }
  // The last measure is kept: a segment's whole text is measured again at
  // its end and once more as its run, the same bytes in the same font.
  bool Remembered(const char* text, int32_t length, const DrawFontDesc& font) const {
    return memoText_ && memoLength_ == length && std::memcmp(memoText_, text, static_cast<size_t>(length)) == 0 &&
           std::memcmp(&memoFont_, &font, sizeof font) == 0;
  }
  double Measure(int32_t from, int32_t to, const DrawFontDesc& font) {
    if (Remembered(text_ + from, to - from, font)) return memoWidth_;
    memoWidth_ = XlsView_MeasureWidth(wb_, engine_, text_ + from, to - from, font, cache_);
    memoText_ = text_ + from;
    memoLength_ = to - from;
    std::memcpy(&memoFont_, &font, sizeof font);
    return memoWidth_;
  }
  // Measures the current run into its line.
  void CloseRun() {
    XlsTextRun& run = Current();
    run.width = run.text && Remembered(run.text, run.length, run.font)
                    ? memoWidth_
                    : XlsView_MeasureWidth(wb_, engine_, run.text, run.length, run.font, cache_);
    Line().width += run.width;
  }
  // Text whose measured width is the sum of one advance per character: no
  // combining mark and no joining or reordering script (Latin to U+02FF,
  // CJK, kana, Hangul syllables, full-width forms). A longer prefix of such
  // text is never narrower, so the first character that overflows a line
  // can be searched for instead of found by measuring every prefix.
  static bool Additive(const char* text, int32_t length) {
    for (int32_t i = 0; i < length;) {
      const uint8_t b = static_cast<uint8_t>(text[i]);
      if (b < 0x80) {
        ++i;
        continue;
      }
      const int32_t n = b >= 0xC2 && b <= 0xCB ? 2 : b >= 0xE3 && b <= 0xEF ? 3 : 0;
      if (n == 0 || i + n > length) return false;
      for (int32_t k = 1; k < n; ++k)
        if ((static_cast<uint8_t>(text[i + k]) & 0xC0) != 0x80) return false;
      const uint8_t second = static_cast<uint8_t>(text[i + 1]);
      // U+A000-U+ABFF, U+D7A0 on (surrogates, private use, presentation forms).
      if ((b == 0xEA && second < 0xB0) || (b == 0xED && second >= 0x9E) || (b == 0xEE) ||
          (b == 0xEF && second < 0xBC))
        return false;
      i += n;
    }
    return true;
  }
  int32_t Step(int32_t at, int32_t end) const {
    return std::min(Utf8Length(static_cast<uint8_t>(text_[at])), end - at);
  }
  // The first character from `from` whose end makes base plus the width
  // from runFrom exceed the line, or `end` when none does before the next
  // line break. Spaces are never where a line overflows. Additive text is
  // searched by doubling steps, then halving; other text is measured
  // character by character as the shaping may narrow a longer prefix, and
  // searched the same way only past kExactScan characters or kExactBytes
  // measured, so that a line of tens of thousands of characters costs a few
  // dozen measures.
  int32_t FirstOverflow(int32_t runFrom, int32_t from, int32_t end, double base, const DrawFontDesc& font) {
    constexpr int32_t kExactScan = 256;
    constexpr int64_t kExactBytes = 1 << 17;
    auto overflows = [&](int32_t at) { return base + Measure(runFrom, at + Step(at, end), font) > available_; };
    // The next character a line can overflow at, from at on; end if none.
    auto candidate = [&](int32_t at) {
      for (; at < end && text_[at] != '\n'; at += Step(at, end))
        if (text_[at] != ' ') return at;
      return end;
    };
    int32_t at = candidate(from);
    int64_t measured = 0;
    for (int32_t scanned = 0; !additive_ && scanned < kExactScan && measured < kExactBytes && at < end; ++scanned) {
      if (overflows(at)) return at;
      const int32_t next = at + Step(at, end);
      measured += next - runFrom;
      at = candidate(next);
    }
    if (at >= end) return end;
    // Candidates from at on, gathered as far as the probes reach.
    std::vector<int32_t>& starts = candidates_;
    starts.assign(1, at);
    auto reach = [&](size_t k) {
      while (starts.size() <= k) {
        const int32_t next = candidate(starts.back() + Step(starts.back(), end));
        if (next >= end) return false;
        starts.push_back(next);
      }
      return true;
    };
    size_t fits = 0, over = 0;  // fits: how many lead candidates are known to fit
    for (size_t probe = 0;; probe = 2 * probe + 1) {
      if (!reach(probe)) {
        probe = starts.size() - 1;
        if (probe < fits || !overflows(starts[probe])) return end;
        over = probe;
        break;
      }
      if (overflows(starts[probe])) {
        over = probe;
        break;
      }
      fits = probe + 1;
    }
    while (fits < over) {
      const size_t mid = fits + (over - fits) / 2;
      if (overflows(starts[mid])) over = mid;
      else fits = mid + 1;
    }
    return starts[over];
  }
  int NewLine(const XlsViewFont& font) {
    CloseRun();
    return XlsTextLines_AddLine(lines_, &font.desc, ColourOf(font), 0);
  }
  int NewRun(const XlsViewFont& font) {
    XlsTextLine& line = Line();
    auto* grown = static_cast<XlsTextRun*>(std::realloc(line.runs, sizeof(XlsTextRun) * (line.count + 1)));
    if (!grown) return VK_ERR_NO_MEMORY;
    line.runs = grown;
    XlsTextRun* run = new (&grown[line.count]) XlsTextRun();
    ++line.count;
    run->font = font.desc;
    run->colour = ColourOf(font);
    const double h = std::abs(font.desc.logHeight);
    if (h > line.height) line.height = h;
    return VK_SUCCESS;
  }
  int Copy(int32_t from, int32_t to) { return XlsTextRun_Append(&Current(), text_ + from, to - from); }

  int Segment(int32_t start, int32_t end, const XlsViewFont& font, bool first) {
    if (end <= start) return VK_SUCCESS;
    int status = VK_SUCCESS;
    if (first) {
      XlsTextRun& run = Current();
      run.font = font.desc;
      run.colour = ColourOf(font);
    } else {
      status = NewRun(font);
      if (status != VK_SUCCESS) return status;
    }
    int32_t runStart = start;  // where the current run's text starts in the source
    int32_t word = -1;
    bool overlong = false;  // the word alone is wider than the line: no break until it ends
    // A wrapped segment that fits whole breaks nowhere: its prefixes are no
    // wider, so the per-character measures are skipped.
    additive_ = wraps_ && Additive(text_ + start, end - start);
    const bool fitsWhole = additive_ && !(Line().width + Measure(start, end, font.desc) > available_);
    // Where the line overflows next; -1 once the line or its run changed.
    int32_t overflow = -1;
    for (int32_t i = start; i < end && status == VK_SUCCESS;) {
      const char ch = text_[i];
      const int32_t n = Step(i, end);
      if (ch == '\n') {
        if (word >= 0) status = Copy(word, i);
        if (status == VK_SUCCESS) status = NewLine(font);
        word = -1;
        overlong = false;
        overflow = -1;
        runStart = i + 1;
      } else if (ch == ' ') {
        status = Copy(word >= 0 ? word : i, i + 1);
        word = -1;
        overlong = false;
      } else {
        if (word < 0) word = i;
        // Only wrapped cells measure per character; unwrapped ones once per run.
        if (wraps_ && !overlong && !fitsWhole) {
          if (overflow < i) overflow = FirstOverflow(runStart, i, end, Line().width, font.desc);
          if (overflow == i) {
            overflow = -1;
            if (Current().length > 0) {
              status = NewLine(font);
              runStart = word;
              if (status == VK_SUCCESS && Measure(word, i + n, font.desc) > available_) overlong = true;
            } else {
              overlong = true;
            }
          }
        }
      }
      i += n;
    }
    if (status == VK_SUCCESS && word >= 0) {
      // Unwrapped text is measured once, as its run.
      if (wraps_ && static_cast<int32_t>(Line().width + Measure(runStart, end, font.desc)) >= available_) {
        if (Current().length > 0) {
          status = NewLine(font);
          runStart = word;
        }
        // Break the word between characters, each piece at least one long.
        int32_t piece = word;
        while (status == VK_SUCCESS) {
          const int32_t next = piece + Step(piece, end);
          const int32_t cut = next < end ? FirstOverflow(piece, next, end, 0, font.desc) : end;
          if (cut >= end) break;
          status = Copy(piece, cut);
          if (status == VK_SUCCESS) status = NewLine(font);
          piece = cut;
        }
        if (status == VK_SUCCESS) status = Copy(piece, end);
      } else {
        status = Copy(word, end);
      }
    }
    if (status == VK_SUCCESS) CloseRun();
    return status;
  }

  const XlsWorkbook* wb_;
  vkdrw::Engine* engine_;
  const XlsSheet* sheet_;
  XlsTextLines* lines_;
  XlsViewMetricCache* cache_;
  const char* text_ = nullptr;
  PivotOverride pivot_;
  const char* memoText_ = nullptr;
  int32_t memoLength_ = 0;
  DrawFontDesc memoFont_{};
  double memoWidth_ = 0;
  bool wraps_ = false;
  bool additive_ = false;  // the segment's text: see Additive
  int32_t available_ = 0;
  std::vector<int32_t> candidates_;  // FirstOverflow's, kept between calls
};

// The text of one value cell: laid out, then drawn line by line.
int PaintCellText(const XlsWorkbook* workbook, vkdrw::Engine* engine, const XlsSheet* sheet, int32_t index,
                  XlsViewMetricCache* cache) {
  const XlsCell& cell = sheet->cells[index];
  XlsTextLines lines;
  int status = XlsView_LayoutCellText(workbook, engine, &cell, &lines, cache);
  if (status != VK_SUCCESS) {
    XlsTextLines_Free(&lines);
    return status;
  }
  const XlsXf* xf = PassXf(workbook, cell.xfIndex);
  if (xf && xf->wrap) {
    const XlsCellBox box = XlsCellBoxOf(sheet, cell);
    const double x = static_cast<int32_t>(box.x), y = static_cast<int32_t>(box.y);
    DrawObjs_SetClipRect(engine, x, y, static_cast<int32_t>(x + box.width), static_cast<int32_t>(y + box.height));
    // Lines wholly below or above the cell are clipped away: not drawn.
    const int valign = xf->vertical;
    const double top0 = valign == 1 ? box.y + 0.5 * (box.height - lines.total)
                        : valign == 2 ? box.y + box.height - lines.total
                                      : box.y;
    for (int32_t l = 1; l <= lines.count && status == VK_SUCCESS; ++l) {
      const XlsTextLine& line = lines.lines[l - 1];
      const double top = top0 + line.above, bottom = top + std::fabs(line.height) * 1.3;
      if (bottom < box.y || top > box.y + box.height) continue;
      status = XlsView_DrawCellTextLine(workbook, engine, &lines, index, l, 1);
    }
    DrawObjs_ResetClip(engine, 0);
  } else {
    status = XlsView_DrawCellTextLine(workbook, engine, &lines, index, 1, 0);
  }
  XlsTextLines_Free(&lines);
  return status;
}

bool RowShown(const XlsSheetGeometry* g, int32_t row) { return row >= 0 && row < g->rowCount && !g->rows[row].hidden; }
bool ColumnOpen(const XlsSheetGeometry* g, int32_t column) {
  return column >= 0 && column < g->columnCount && !g->columns[column].hidden;
}

int PaintCell(const XlsWorkbook* workbook, vkdrw::Engine* engine, const XlsCell* cell, const XlsCellBox& box,
              const XlsCell* previous) {
  int status = XlsView_FillCellIn(workbook, engine, cell, box, previous);
  if (status == VK_SUCCESS) status = XlsView_DrawCellBordersIn(workbook, engine, cell, box);
  return status;
}

// Pass 1: the empty columns of formatted rows and the blank cells.
int PaintBackgrounds(const XlsWorkbook* workbook, vkdrw::Engine* engine, const XlsSheet* sheet, int32_t* painted) {
  const XlsSheetGeometry* g = sheet->geometry;
  const double right = workbook->viewRegion[2], bottom = workbook->viewRegion[3];
  const XlsCell* prev = nullptr;
  XlsCellBox prevBox;
  int32_t rowFormat = 0;
  for (int32_t i = 0; i < sheet->cellCount; ++i) {
    const XlsCell& c = sheet->cells[i];
    if (!RowShown(g, c.row)) continue;
    const XlsCellBox box = XlsCellBoxOf(sheet, c);
    if (!prev || prev->row != c.row) rowFormat = g->rows[c.row].formatted;
    if (rowFormat) {
      const int32_t start = prev && prev->row == c.row ? prev->column + 1 : 0;
      if (c.column > start) {
        XlsCell gap;
        gap.kind = kXlsCellBlank;
        gap.blank = 1;
        gap.row = c.row;
        gap.xfIndex = g->rows[c.row].xfIndex;
        XlsCellBox gapBox;
        gapBox.y = box.y > 0 || !prev ? box.y : prevBox.y;
        gapBox.height = box.height > 0 || !prev ? box.height : prevBox.height;
        for (int32_t col = start; col < c.column; ++col) {
          if (!ColumnOpen(g, col)) continue;
          gap.column = col;
          gapBox.x = g->columns[col].x;
          gapBox.width = g->columns[col].width;
          if (XlsView_Culled(workbook, gapBox.x, gapBox.y, gapBox.x + gapBox.width, gapBox.y + gapBox.height)) break;
          const int status = PaintCell(workbook, engine, &gap, gapBox, nullptr);
          if (status != VK_SUCCESS) return status;
        }
      }
    }
    if (ColumnOpen(g, c.column)) {
      if (XlsView_Culled(workbook, box.x, box.y, box.x + box.width, box.y + box.height)) {
        if (box.x + box.width > right && box.y + box.height > bottom) break;
      } else if (c.blank) {
        const int32_t m = XlsCellMergedRange(sheet, c);
        const bool inRange = m >= 0 && m < sheet->mergedCount && sheet->merged;
        if (m < 0 || (inRange && !painted[m] && sheet->merged[m].spanPending)) {
          const int status = PaintCell(workbook, engine, &c, box, prev);
          if (status != VK_SUCCESS) return status;
        }
        if (inRange) painted[m] = 1;
      }
    }
    prev = &c;
    prevBox = box;
  }
  return VK_SUCCESS;
}

// Pass 2: the value cells.
int PaintValues(const XlsWorkbook* workbook, vkdrw::Engine* engine, const XlsSheet* sheet) {
  const XlsSheetGeometry* g = sheet->geometry;
  const double right = workbook->viewRegion[2], bottom = workbook->viewRegion[3];
  const XlsCell* prev = nullptr;
  XlsViewMetricCache cache;
  for (int32_t i = 0; i < sheet->cellCount; ++i) {
    const XlsCell& c = sheet->cells[i];
    if (!RowShown(g, c.row) || XlsCellWidth(sheet, c) == 0) continue;
    if (ColumnOpen(g, c.column) || XlsCellMergedRange(sheet, c) >= 0) {
      const XlsCellBox box = XlsCellBoxOf(sheet, c);
      if (XlsView_Culled(workbook, box.x, box.y, box.x + box.width, box.y + box.height)) {
        if (box.x + box.width > right && box.y + box.height > bottom) return XlsWorkbook_CheckStatus(workbook);
      } else if (!c.blank) {
        int status = PaintCell(workbook, engine, &c, box, prev);
        if (status == VK_SUCCESS) status = PaintCellText(workbook, engine, sheet, i, &cache);
        if (status != VK_SUCCESS) return status;
      }
      if (i % 1000 == 0) {
        const int status = XlsWorkbook_CheckStatus(workbook);
        if (status != VK_SUCCESS) return status;
      }
    }
    prev = &c;
  }
  return XlsWorkbook_CheckStatus(workbook);
}

}  // namespace xls_viwer_cells_detail

namespace xvc = xls_viwer_cells_detail;

int XlsView_LayoutCellText(const XlsWorkbook* workbook, vkdrw::Engine* engine, const XlsCell* cell,
                           XlsTextLines* lines, XlsViewMetricCache* cache) {
  const XlsSheet* sheet = XlsView_CurrentSheet(workbook);
  if (!sheet || !cell || !lines) return VK_ERR_INVALID_PARAMETER;
  try {
    xvc::CellLayout layout(workbook, engine, sheet, lines, cache);
    const int status = layout.Run(*cell);
    if (status == VK_SUCCESS) XlsTextLines_Stack(lines);
    return status;
  } catch (...) {
    return VK_ERR_READER_EXCEPTION;
  }
}

int XlsView_PaintCells(const XlsWorkbook* workbook, vkdrw::Engine* engine) {
  if (!workbook || !engine) return VK_ERR_INVALID_PARAMETER;
  const XlsSheet* sheet = XlsView_CurrentSheet(workbook);
  if (!sheet) return VK_ERR_INVALID_PARAMETER;
  int status = XlsWorkbook_CheckStatus(workbook);
  if (status != VK_SUCCESS) return status;
  const XlsSheetGeometry* g = sheet->geometry;
  if (!sheet->cells || sheet->cellCount <= 0 || !g || !g->rows || !g->columns) return VK_SUCCESS;
  try {
    std::vector<int32_t> painted(sheet->merged && sheet->mergedCount > 0 ? sheet->mergedCount : 0, 0);
    status = xvc::PaintBackgrounds(workbook, engine, sheet, painted.data());
    if (status != VK_SUCCESS) return status;
    std::vector<int32_t>().swap(painted);
    status = XlsWorkbook_CheckStatus(workbook);
    if (status != VK_SUCCESS) return status;
    return xvc::PaintValues(workbook, engine, sheet);
  } catch (const std::bad_alloc&) {
    return VK_ERR_NO_MEMORY;
  } catch (...) {
    return VK_ERR_READER_EXCEPTION;
  }
}
