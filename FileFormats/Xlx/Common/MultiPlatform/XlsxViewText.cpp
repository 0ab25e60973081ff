// Text lines of a cell: runs in their fonts, broken at blanks and hyphens to
// the wrap width, with line feeds, and the line metrics the painter places.
#include <cmath>
#include <cstddef>
#include <cstring>
#include <map>
#include <new>
#include <vector>

#include "XlsxCells.h"
#include "XlsxModel.h"
#include "XlsxStyles.h"
#include "XlsxView.h"
#include "NumFmt.h"
#include "vkstatus.h"

// Turns a cell's content into positioned lines of text runs. XlsxView_CellLines settles font and
// colour for each run and passes them to XlsxTextLines_Build, which breaks the text and measures
// it; the caller reads the result through the XlsxTextLines functions and ends with
// XlsxTextLines_Free. Sheet fonts and drawing fonts are copied into each other with memcpy
// throughout, which works only while both begin with the same layout, so this check has to hold
// before either struct is changed.
static_assert(offsetof(XlsxFont, faceName) == offsetof(DrawFontDesc, faceName) &&
                  offsetof(XlsxFont, height) == offsetof(DrawFontDesc, logHeight),
              "a sheet font starts as a drawing font");

// All runs lie in one flat list, and each line names its share by firstRun and runCount. The text
// pointers of the runs point into the source strings, which must therefore outlive this object.
struct XlsxTextLines {
  std::vector<XlsxTextRunOut> runs;
  std::vector<XlsxTextLine> lines;
  // totalHeight includes the line spacing and heightSum does not: two lines of height 20 give 52
  // and 40.
  double totalHeight = 0;
  double heightSum = 0;
};

namespace xlsx_view_text_detail {

// Length of a character judged by its lead byte alone, for example 3 for 0xE2. A stray
// continuation byte or an invalid lead counts as 1, so the caller's loop always moves on.
int32_t Utf8Length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 1;
}

// Character widths of one font, each character measured once, so a long
// text is measured in linear time.
class CharWidthCache {
 public:
  CharWidthCache(vkdrw::Engine* engine, const DrawFontDesc& font) : engine_(engine), font_(font) {
    // -1 marks a width not yet measured; Measure never returns a negative value, so the two cannot
    // be confused.
    for (double& w : ascii_) w = -1;
  }
  // Single-byte ASCII is looked up in an array, anything else in a map keyed by its packed bytes:
  // C3 A9 becomes 0xC3A9. At most four bytes fit the key, which is the longest that Utf8Length
  // reports.
  double Width(const char* text, int32_t length) {
    const unsigned char lead = static_cast<unsigned char>(text[0]);
    if (length == 1 && lead < 0x80) {
      if (ascii_[lead] < 0) ascii_[lead] = Measure(text, 1);
      return ascii_[lead];
    }
    uint32_t key = 0;
    for (int32_t i = 0; i < length; ++i) key = (key << 8) | static_cast<unsigned char>(text[i]);
    auto found = other_.find(key);
    if (found != other_.end()) return found->second;
    const double w = Measure(text, length);
    other_.emplace(key, w);
    return w;
  }
  double Measure(const char* text, int32_t length) {
    DrawTextSize size{};
    DrawObjs_MeasureText(engine_, text, length, &font_, &size);
    // A failed or senseless measurement counts as width 0, so the running sums used for wrapping
    // stay finite and never shrink.
    return std::isfinite(size.width) && size.width > 0 ? size.width : 0;
  }

 private:
  vkdrw::Engine* engine_;
  DrawFontDesc font_;
  double ascii_[128];
  std::map<uint32_t, double> other_;
};

// Appends to the result, where the last line and the last run are the open ones. NewLine has to
// come first, since the other methods use back() on lists that would still be empty. The result
// object is borrowed, not owned.
class LineBuilder {
 public:
  explicit LineBuilder(XlsxTextLines* lines) : lines_(lines) {}

  // Also opens a run, so even a blank line has one run and takes its height from the font in
  // force.
  void NewLine(const DrawFontDesc& font, uint32_t color, const char* at) {
    XlsxTextLine line{};
    line.firstRun = static_cast<int32_t>(lines_->runs.size());
    line.height = std::abs(font.logHeight);
    lines_->lines.push_back(line);
    OpenRun(font, color, at);
  }
  // Adds a run to the open line, which grows to the tallest font on it: runs of height 12 and 20
  // give 20. Runs are added only to the last line, which keeps the runs of a line next to each
  // other in the list.
  void OpenRun(const DrawFontDesc& font, uint32_t color, const char* at) {
    XlsxTextRunOut run{};
    run.text = at;
    run.font = font;
    run.color = color;
    lines_->runs.push_back(run);
    XlsxTextLine& line = lines_->lines.back();
    ++line.runCount;
    if (std::abs(font.logHeight) > line.height) line.height = std::abs(font.logHeight);
  }
  // Pieces of one run on one line are contiguous in the source.
  void AddPiece(const char* start, int32_t length, double width) {
    XlsxTextRunOut& run = lines_->runs.back();
    if (run.length == 0) run.text = start;
    // Taken from the start of the run to the end of the new piece, not summed, so the run covers
    // whatever lies between two pieces.
    run.length = static_cast<int32_t>(start + length - run.text);
    run.width += width;
    lines_->lines.back().width += width;
  }
  double LineWidth() const { return lines_->lines.back().width; }
  // The length is checked too, because characters measured as width 0 may already be on the line.
  bool LineEmpty() const { return lines_->lines.back().width <= 0 && lines_->runs.back().length == 0; }

 private:
  XlsxTextLines* lines_;
};

}  // namespace xlsx_view_text_detail

// Breaks all runs into lines in one pass, then sets the vertical offsets and replaces the summed
// widths with measured ones. On failure *out stays null; on success the caller owns the object.
int XlsxTextLines_Build(const XlsxTextLayoutInput& input, XlsxTextLines** out) {
  namespace d = xlsx_view_text_detail;
  if (!out) return VK_ERR_INVALID_PARAMETER;
  *out = nullptr;
  XlsxTextLines* lines = new (std::nothrow) XlsxTextLines;
  if (!lines) return VK_ERR_NO_MEMORY;
  try {
    d::LineBuilder builder(lines);
    for (int32_t r = 0; r < input.runCount; ++r) {
      const char* text = input.runTexts[r] ? input.runTexts[r] : "";
      const DrawFontDesc& font = input.runFonts[r];
      const uint32_t color = input.runColors[r];
      // Only the first run starts a line. Later runs continue on the open one, so differently
      // formatted text can share a line.
      if (lines->lines.empty()) builder.NewLine(font, color, text);
      else builder.OpenRun(font, color, text);
      d::CharWidthCache widths(input.engine, font);
      const int32_t length = static_cast<int32_t>(std::strlen(text));
      // p is the start of the text not yet placed and b the position just after the last blank or
      // hyphen seen since. b == p means there is no place to break.
      int32_t p = 0, b = 0;
      double piece = 0, pieceAtBreak = 0;  // widths of text[p..i] and text[p..b)
      for (int32_t i = 0; i < length;) {
        // Limited to what is left, in case the text ends in the middle of a multi-byte character.
        const int32_t n = std::min(d::Utf8Length(static_cast<unsigned char>(text[i])), length - i);
        const char c = text[i];
        if (c == '\n') {
          // The line feed itself goes into no run. Text that ends in one gets an empty last line.
          builder.AddPiece(text + p, i - p, piece);
          builder.NewLine(font, color, text + i + 1);
          p = b = i + 1;
          piece = pieceAtBreak = 0;
          i += 1;
          continue;
        }
        if (c == '\r') {  // kept out of the measure and the drawing
          if (p == i) {
            p = b = i + 1;
          }
          i += 1;
          continue;
        }
        // Unwrapped text needs no widths until its runs are measured whole.
        const double advance = input.wrap ? widths.Width(text + i, n) : 0;
        piece += advance;
        // LineWidth holds what is already placed, including earlier runs, and piece holds what is
        // pending. Exactly reaching the wrap width still fits.
        const bool over = input.wrap && builder.LineWidth() + piece > input.wrapWidth;
        // A blank marks a break but never causes one, so blanks at the end of a line may hang past
        // the wrap width.
        if (c == ' ') {
          b = i + 1;
          pieceAtBreak = piece;
        } else if (c == '-') {
          // A hyphen that does not fit stays on its line and the break follows it, unless it is
          // the first thing on an empty line.
          if (over && !(builder.LineEmpty() && i == p)) {
            builder.AddPiece(text + p, i + 1 - p, piece);
            builder.NewLine(font, color, text + i + 1);
            p = b = i + 1;
            piece = pieceAtBreak = 0;
          } else {
            b = i + 1;
            pieceAtBreak = piece;
          }
        } else if (over) {
          if (b == p) {
            // A character alone wider than the line stays on it, so every
            // line holds at least one and the loop ends.
            if (!(builder.LineEmpty() && i == p)) {
              // With no break available, the cut falls before the current character. Its width is
              // taken off the old line and begins the new piece.
              builder.AddPiece(text + p, i - p, piece - advance);
              builder.NewLine(font, color, text + i);
              p = b = i;
              piece = advance;
              pieceAtBreak = 0;
            }
          } else {
            // Breaks after the last blank or hyphen and carries the rest over. At wrap width 50
            // and 10 per character, "ab cde" overflows at e with 60: "ab " is placed with 30, and
            // "cde" goes on with a piece of 30.
            builder.AddPiece(text + p, b - p, pieceAtBreak);
            builder.NewLine(font, color, text + b);
            piece -= pieceAtBreak;
            p = b;
            pieceAtBreak = 0;
          }
        }
        i += n;
      }
      // The rest of the run stays on the open line, where the next run continues.
      builder.AddPiece(text + p, length - p, piece);
    }
    double y = 0;
    for (XlsxTextLine& line : lines->lines) {
      line.yOffset = y;
      // Lines are spaced at 1.3 times their own height, so two lines of height 20 start at 0 and
      // 26.
      y += 1.3 * line.height;
      lines->heightSum += line.height;
    }
    lines->totalHeight = y;
    // Each run once more as a whole: sums of characters miss kerning.
    for (XlsxTextRunOut& run : lines->runs) {
      if (run.length <= 0 || !input.engine) continue;
      DrawTextSize size{};
      DrawObjs_MeasureText(input.engine, run.text, run.length, &run.font, &size);
      // If the whole run cannot be measured, the sum of its characters is kept.
      if (std::isfinite(size.width) && size.width > 0) run.width = size.width;
    }
    for (XlsxTextLine& line : lines->lines) {
      // The sums gathered while breaking are out of date once run widths have been replaced. The
      // breaks themselves are not revisited.
      line.width = 0;
      for (int32_t k = 0; k < line.runCount; ++k) line.width += lines->runs[line.firstRun + k].width;
    }
  } catch (...) {
    delete lines;
    return VK_ERR_NO_MEMORY;
  }
  *out = lines;
  return VK_SUCCESS;
}

void XlsxTextLines_Free(XlsxTextLines* lines) { delete lines; }

int32_t XlsxTextLines_Count(const XlsxTextLines* lines) {
  return lines ? static_cast<int32_t>(lines->lines.size()) : 0;
}

// Returns null outside the range; otherwise the pointer stays valid until XlsxTextLines_Free.
const XlsxTextLine* XlsxTextLines_Line(const XlsxTextLines* lines, int32_t index) {
  if (!lines || index < 0 || index >= static_cast<int32_t>(lines->lines.size())) return nullptr;
  return &lines->lines[static_cast<size_t>(index)];
}

// The index counts through all lines, so run k of a line is found at firstRun + k.
const XlsxTextRunOut* XlsxTextLines_Run(const XlsxTextLines* lines, int32_t index) {
  if (!lines || index < 0 || index >= static_cast<int32_t>(lines->runs.size())) return nullptr;
  return &lines->runs[static_cast<size_t>(index)];
}

double XlsxTextLines_TotalHeight(const XlsxTextLines* lines) { return lines ? lines->totalHeight : 0; }
double XlsxTextLines_LineHeightSum(const XlsxTextLines* lines) { return lines ? lines->heightSum : 0; }

namespace xlsx_view_text_detail {

// Scales the height, holds it between 1 and 4096, and derives the rounded negative logHeight, so
// 14.666 at scale 1 gives -15. The limits also keep the integer conversion in range; a NaN or
// infinite height becomes 1.
void ScaleFont(DrawFontDesc* font, double scale) {
  font->height *= scale;
  if (!(font->height > 0) || !std::isfinite(font->height)) font->height = 1;
  if (font->height > 4096) font->height = 4096;
  font->logHeight = -static_cast<int32_t>(font->height + 0.5);
}

}  // namespace xlsx_view_text_detail

const XlsxCellFormat* XlsxView_CellFormat(const XlsxWorkbook* workbook, int32_t style) {
  const VuviVodurezeduzov::StyleSheet* styles = workbook ? workbook->styles : nullptr;
  if (!styles || !styles->cellFormats || styles->cellFormatCount <= 0) return nullptr;
  // An unknown style falls back to format 0 instead of failing. Null is returned only when there
  // are no formats at all.
  if (style < 0 || style >= styles->cellFormatCount) style = 0;
  return &styles->cellFormats[style];
}

// Fills font with the cell style's font, already scaled, or with a built-in default if the style
// sheet has no fonts. Callers must not scale it again.
void XlsxView_CellFont(const XlsxWorkbook* workbook, int32_t style, double scale, DrawFontDesc* font,
                       uint32_t* color) {
  namespace d = xlsx_view_text_detail;
  if (!font) return;
  std::memset(font, 0, sizeof *font);
  if (color) *color = 0xFF000000u;
  const VuviVodurezeduzov::StyleSheet* styles = workbook ? workbook->styles : nullptr;
  if (styles && styles->fonts && styles->fontCount > 0) {
    const XlsxCellFormat* format = XlsxView_CellFormat(workbook, style);
    int32_t index = format ? format->fontId : 0;
    if (index < 0 || index >= styles->fontCount) index = 0;
    // Copies just the leading part that both font types share. The colour lies outside it and is
    // fetched separately.
    std::memcpy(font, &styles->fonts[index], sizeof *font);
    font->faceName[sizeof font->faceName - 1] = 0;
    if (color) *color = styles->fonts[index].color;
  } else {
    font->height = 14.666;
    std::strcpy(font->faceName, "Calibri");
    font->weight = 400;
  }
  // A scale that is zero, negative or NaN is taken as 1.
  d::ScaleFont(font, scale > 0 ? scale : 1);
}

// Gathers the cell's text as runs, each with its final font and colour, and has them laid out. A
// cell without text returns success with *out null, which the reading functions accept as zero
// lines.
int XlsxView_CellLines(const XlsxWorkbook* workbook, const XlsxSheet* sheet, vkdrw::Engine* engine,
                       const XlsxCell* cell, int32_t wrap, XlsxTextLines** out) {
  namespace d = xlsx_view_text_detail;
  if (!out) return VK_ERR_INVALID_PARAMETER;
  *out = nullptr;
  if (!workbook || !cell) return VK_ERR_INVALID_PARAMETER;
  const double scale = sheet && sheet->geometry.scaled ? sheet->geometry.scale : 1.0;
  DrawFontDesc cellFont;
  uint32_t cellColor = 0;
  XlsxView_CellFont(workbook, cell->style, scale, &cellFont, &cellColor);
  // A colour tag of the number format's section ([Red], [Color10]) over the
  // font's colour; a conditional format's font colour still wins below.
  if ((cell->kind == kXlsxCellNumber || cell->kind == kXlsxCellDate) && !std::isnan(cell->number) &&
      workbook->styles) {
    const XlsxCellStyleRef ref{cell->style, cell->dxf, XlsxCell_TableDxf(cell)};
    const int32_t tag = NumFmt_SectionColour(workbook->styles->GetNumberFormat(workbook, ref), cell->number);
    // A negative tag means the section names no colour, so the font's colour stays.
    if (tag >= 0) cellColor = workbook->ReadIndexedColor(tag);
  }
  // The conditional format's font part, with its colour.
  const XlsxDxfFont* dxfFont = nullptr;
  const VuviVodurezeduzov::StyleSheet* styles = workbook->styles;
  if (const XlsxDxf* dxf = styles ? styles->Dxf(cell->dxf) : nullptr)
    if (dxf->flags & kDxfFont) dxfFont = &dxf->font;
  // Else the table style's font part over the cell.
  const XlsxDxf* tableDxf = XlsxCell_TableDxf(cell);
  // The table style's font is used only if the conditional format has none; the two are never
  // merged.
  if (!dxfFont && tableDxf && (tableDxf->flags & kDxfFont)) dxfFont = &tableDxf->font;
  std::vector<const char*> texts;
  std::vector<DrawFontDesc> fonts;
  std::vector<uint32_t> colors;
  auto add = [&](const char* text, const XlsxFont* own) {
    XlsxFont record{};
    if (own) {
      // A run with its own font also brings its own colour, so the cell colour and the number
      // format's tag do not reach it. It comes unscaled from the workbook, unlike cellFont in the
      // other branch.
      record = *own;
      DrawFontDesc scaled;
      std::memcpy(&scaled, &record, sizeof scaled);
      d::ScaleFont(&scaled, scale);
      std::memcpy(&record, &scaled, sizeof scaled);
    } else {
      std::memcpy(&record, &cellFont, sizeof cellFont);
      record.color = cellColor;
    }
    if (dxfFont) {
      const double before = record.size;
      XlsxDxfFont::ApplyTo(dxfFont, &record, 1);
      // A size set by the format is unscaled and needs scaling now. An unchanged size already went
      // through it, and a second pass at 0.5 would turn 12 into 3 instead of 6.
      if (record.size != before) {
        DrawFontDesc scaled;
        std::memcpy(&scaled, &record, sizeof scaled);
        d::ScaleFont(&scaled, scale);
        std::memcpy(&record, &scaled, sizeof scaled);
      }
    }
    DrawFontDesc font;
    std::memcpy(&font, &record, sizeof font);
    font.faceName[sizeof font.faceName - 1] = 0;
    texts.push_back(text);
    fonts.push_back(font);
    colors.push_back(record.color);
  };
  try {
    const XlsxRichString* rich = nullptr;
    // Text held by the cell itself wins over shared and inline strings. A shared string index
    // outside the table leaves the cell without text.
    if (!cell->text) {
      if (cell->kind == kXlsxCellSharedString && workbook->sharedStrings && cell->sharedString >= 0 &&
          cell->sharedString < workbook->sharedStrings->count)
        rich = &workbook->sharedStrings->items[cell->sharedString];
      else if (cell->kind == kXlsxCellInlineString)
        rich = cell->rich;
    }
    if (cell->text) {
      add(cell->text, nullptr);
    } else if (rich && rich->runCount > 0 && rich->runs) {
      for (int32_t i = 0; i < rich->runCount; ++i)
        if (rich->runs[i].text) add(rich->runs[i].text, rich->runs[i].font);
    } else if (rich && rich->text) {
      add(rich->text, nullptr);
    }
  } catch (...) {
    return VK_ERR_NO_MEMORY;
  }
  if (texts.empty()) return VK_SUCCESS;
  // Only the wrap width needs the digit's width.
  DrawTextSize zero{};
  if (wrap) DrawObjs_MeasureText(engine, "0", 1, &cellFont, &zero);
  const double width = cell->width;
  XlsxTextLayoutInput input{};
  input.engine = engine;
  input.runTexts = texts.data();
  input.runFonts = fonts.data();
  input.runColors = colors.data();
  input.runCount = static_cast<int32_t>(texts.size());
  input.wrap = wrap;
  // Half a digit's width is kept free: a cell width of 64 and a digit of 7 give 60.5, cut to 60.
  input.wrapWidth = static_cast<int32_t>(width - 0.5 * zero.width);
  // The three vectors end with this function. That is fine because the builder copies the fonts
  // and colours, and the text pointers lead to the strings of the cell or workbook.
  return XlsxTextLines_Build(input, out);
}
