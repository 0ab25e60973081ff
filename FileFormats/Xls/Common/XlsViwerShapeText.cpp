// Text boxes of XLS drawing objects: word wrapping by measured widths, font
// runs that take effect at line starts, line origins by alignment and
// rotation, and drawing with the font turned for rotated text.
#include "Common/XlsViwerShapeText.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "Common/CellFrmt.h"
#include "Common/XlsViwerObjects.h"
#include "Workbook.h"
#include "Wrksheet.h"
#include "vkdrw.h"
#include "vkmatrix.h"
#include "vkstatus.h"

namespace xls_viwer_shape_text_detail {

// Width of the text in the given font. The engine measures when there is one; without an engine,
// or when its measurement fails, the estimate stands in, so layout still gets widths. Empty text
// is 0 wide without asking either.
double Measure(const XlsWorkbook* wb, const std::string& text, const DrawFontDesc& font) {
  if (text.empty()) return 0;
  DrawTextSize size{0, 0};
  const int32_t n = static_cast<int32_t>(text.size());
  if (wb->engine && DrawObjs_MeasureText(wb->engine, text.data(), n, &font, &size) == VK_SUCCESS) return size.width;
  DrawObjs_EstimateTextSize(n, &font, &size);
  return size.width;
}

// Bytes of the UTF-8 character at text[i].
size_t CharBytes(const char* text, size_t i) {
  const unsigned char c = static_cast<unsigned char>(text[i]);
  // The lead byte gives the length. A stray continuation byte or an invalid lead counts as one
  // byte, so loops that step by the result always move on.
  size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
  // A character cut short by the terminator ends there: the bytes E2 82 00 give 2, not 3, and the
  // caller's next step lands on the terminator instead of past it.
  for (size_t k = 1; k < n; ++k)
    if (!text[i + k]) return k;
  return n;
}

// Working state of one wrapping call. The line being filled is the last one in out, so Start must
// have run before Current or Finish is used.
struct Layout {
  const XlsWorkbook* wb;
  double scale;
  const XlsTextBox* box;
  XlsShapeTextLines* out;
  DrawFontDesc font;  // the current one
  uint32_t colour = 0;
  double limit = 0;

  XlsShapeTextLine& Current() { return out->lines.back(); }
  // Closes the current line by measuring its text in the line's own font. The width is added to,
  // not set, so this must run once per line.
  void Finish() {
    XlsShapeTextLine& line = Current();
    line.runWidth = Measure(wb, line.text, line.font);
    line.width += line.runWidth;
  }
  // Opens an empty line with the given font and colour. Its height is the font's pixel height, as
  // logHeight is negative.
  void Start(const DrawFontDesc& f, uint32_t c) {
    XlsShapeTextLine line;
    line.font = f;
    line.colour = c;
    line.height = std::fabs(static_cast<double>(f.logHeight));
    out->lines.push_back(line);
  }
};

}  // namespace xls_viwer_shape_text_detail

void XlsView_ShapeTextFont(const XlsWorkbook* workbook, int32_t fontIndex, double scale, DrawFontDesc* font,
                           uint32_t* colour) {
  XlsXf xf;
  xf.font = fontIndex;
  XlsXfFont(workbook, &xf, font);
  // A scale of zero or below counts as 1.
  font->height *= scale > 0 ? scale : 1.0;
  // Rounded to whole pixels and stored negative: a height of 13.3 at scale 1.5 is 19.95 and
  // becomes -20.
  font->logHeight = -static_cast<int32_t>(font->height + 0.5);
  *colour = 0xFF000000u;
  const XlsGlobals* g = workbook ? workbook->globals : nullptr;
  // Without a font table the font filled in above stays and the colour remains opaque black.
  if (!g || !g->fonts || g->fontCount <= 0) return;
  // BIFF font numbering leaves out index 4, so later indexes sit one entry lower in the table: 3
  // reads entry 3, 5 reads entry 4. Index 4 itself and indexes outside the table read entry 0.
  int32_t f = fontIndex == 4 ? 0 : fontIndex > 4 ? fontIndex - 1 : fontIndex;
  if (f < 0 || f >= g->fontCount) f = 0;
  *colour = g->fonts[f].colour;
}

// Greedy wrapping: characters gather in word, and a space, a line feed or the end of the text
// decides whether the word joins the current line or starts a new one. Each decision measures the
// whole line with the word added, not a sum of word widths.
int XlsView_WrapShapeText(const XlsWorkbook* workbook, double scale, const XlsTextBox* text,
                          const XlsObjectRect* rect, XlsShapeTextLines* lines, const DrawFontDesc* fontOverride) {
  namespace d = xls_viwer_shape_text_detail;
  if (!workbook || !text || !rect || !lines) return VK_ERR_INVALID_PARAMETER;
  try {
    lines->lines.clear();
    d::Layout l{workbook, scale, text, lines, {}, 0, 0};
    // A run packs its first character in the low 16 bits and its font index in the high 16:
    // 0x0005000A is font 5 from character 10. The first run's font holds from the start of the
    // text, whatever its character says.
    const bool useRuns = !fontOverride && text->runs && text->runCount > 0;
    int32_t run = 0;  // the run in force
    if (fontOverride) l.font = *fontOverride, l.colour = 0xFF000000u;
    else XlsView_ShapeTextFont(workbook, useRuns ? text->runs[0] >> 16 : 0, scale, &l.font, &l.colour);
    const double margin = std::fabs(static_cast<double>(l.font.logHeight)) / 3;
    // The advance of a space is taken as the difference between two digit strings, with and
    // without a space between them, cut to whole pixels.
    const double space = std::trunc(d::Measure(workbook, "0 0", l.font) - d::Measure(workbook, "00", l.font));
    // Rotated lines run along the height of the box, so the height limits them.
    l.limit = text->rotation == 0 ? rect->width - margin : rect->height;
    // The first line is opened before the test for missing text, so a successful call leaves at
    // least one line.
    l.Start(l.font, l.colour);
    if (!text->text) return VK_SUCCESS;
    const char* s = text->text;
    std::string word;
    double x = margin;
    DrawFontDesc previousFont = l.font;
    uint32_t previousColour = l.colour;
    // Runs count characters, not bytes, so this advances once per UTF-8 character. Carriage
    // returns count too, although they are not put into the text.
    int32_t character = 0;
    for (size_t p = 0; s[p]; ++character) {
      // A font run starting here takes over; a line without text yet takes it at once.
      bool runStartsHere = false;
      // Several runs may be due at once; they are stepped through in order and the last one stays
      // in force.
      while (useRuns && run + 1 < text->runCount && (text->runs[run + 1] & 0xFFFF) <= character) {
        ++run;
        runStartsHere = (text->runs[run] & 0xFFFF) == character;
        if ((text->runs[run] >> 16) != (text->runs[run - 1] >> 16)) {
          previousFont = l.font, previousColour = l.colour;
          XlsView_ShapeTextFont(workbook, text->runs[run] >> 16, scale, &l.font, &l.colour);
          // A line that already has text, or a word waiting for it, keeps its font; the new font
          // then waits for the next line start.
          if (l.Current().text.empty() && word.empty()) {
            l.Current().font = l.font, l.Current().colour = l.colour;
            l.Current().height = std::fabs(static_cast<double>(l.font.logHeight));
          }
        }
      }
      const size_t n = d::CharBytes(s, p);
      const char c = s[p];
      if (c == '\n') {
        // When a run starts exactly at the line feed, the line after it still opens in the font
        // that held before that run.
        const DrawFontDesc& next = runStartsHere ? previousFont : l.font;
        const uint32_t nextColour = runStartsHere ? previousColour : l.colour;
        // The waiting word is settled before the break: if it no longer fits, it gets a line of
        // its own first.
        if (!word.empty() && d::Measure(workbook, l.Current().text + word, l.Current().font) > l.limit) {
          l.Finish();
          l.Start(next, nextColour);
        }
        l.Current().text += word;
        word.clear();
        l.Finish();
        l.Start(next, nextColour);
        x = margin;
      } else if (c == ' ') {
        // After a word the position is measured afresh; for further spaces in a row it only grows
        // by the space width.
        if (!word.empty()) x = d::Measure(workbook, l.Current().text + word, l.Current().font);
        else x += space;
        // On overflow the finished line keeps what it had, and the word with its space goes to the
        // new one. A line without text is not closed, which would leave an empty line above the
        // word.
        if (x > l.limit && !l.Current().text.empty()) {
          l.Finish();
          l.Start(l.font, l.colour);
          x = margin;
        }
        l.Current().text += word;
        l.Current().text += ' ';
        word.clear();
      } else if (c != '\r') {
        word.append(s + p, n);
      }
      p += n;
    }
    // The last word has no space or line feed after it, so it is placed here.
    if (!word.empty()) {
      // The last word may pass the limit by just under 2 pixels: with a limit of 100, a line of
      // 101.5 still holds it.
      if (d::Measure(workbook, l.Current().text + word, l.Current().font) < l.limit + 2) {
        l.Current().text += word;
      } else {
        if (!l.Current().text.empty()) {
          l.Finish();
          l.Start(l.font, l.colour);
        }
        // A word wider than the box is broken between characters.
        std::string piece;
        for (size_t p = 0; p < word.size();) {
          const size_t n = d::CharBytes(word.c_str(), p);
          const std::string longer = piece + word.substr(p, n);
          // A piece takes at least one character even when that character alone is wider than the
          // limit, so no empty lines arise in a very narrow box.
          if (!piece.empty() && d::Measure(workbook, longer, l.Current().font) > l.limit) {
            l.Current().text = piece;
            l.Finish();
            l.Start(l.font, l.colour);
            piece = word.substr(p, n);
          } else {
            piece = longer;
          }
          p += n;
        }
        l.Current().text = piece;
      }
    }
    // Closes the line left open by the loop or by the last word; until then its width is still 0.
    l.Finish();
    return VK_SUCCESS;
  } catch (const std::bad_alloc&) {
    return VK_ERR_NO_MEMORY;
  }
}

void XlsView_ShapeTextLineOrigin(const XlsObjectRect* rect, const XlsTextBox* text, const XlsShapeTextLines* lines,
                                 int32_t lineNumber, int32_t fontHeight, double point[2]) {
  point[0] = rect ? rect->x : 0;
  point[1] = rect ? rect->y : 0;
  if (!rect || !text || !lines || lineNumber < 1 || size_t(lineNumber) > lines->lines.size()) return;
  // The inset from the box edge is a sixth of the font height: 12 gives 2.
  const double d = std::abs(fontHeight) / 6.0;
  const XlsShapeTextLine& line = lines->lines[size_t(lineNumber) - 1];
  const int32_t count = static_cast<int32_t>(lines->lines.size());
  // Extent of the first k lines at 1.3 times their heights: two lines of 10 and 20 give 39.
  auto stacked = [&](int32_t k) {
    double h = 0;
    for (int32_t i = 0; i < k && i < count; ++i) h += lines->lines[size_t(i)].height * 1.3;
    return h;
  };
  const double above = stacked(lineNumber - 1);
  const int rotation = text->rotation;
  if (count == 1 && text->horizontal == 2) {
    const double a = rect->width - 2 * d;
    if (rotation == 0) {
      point[0] = rect->x + d - (line.width - a) * 0.5;
      point[1] = rect->y + above;
    } else if (rotation == 2) {
      point[0] = rect->x + d + std::fabs(above - a);
      point[1] = rect->y + d + line.width;
    } else {
      point[0] = rect->x + d + (above + a) * 0.5;
      point[1] = rect->y + d;
    }
    return;
  }
  if (rotation == 0) {
    point[0] = rect->x + d;
    point[1] = rect->y + above;
  } else if (rotation == 2) {
    // The text reads upwards here, so a line starts its own width below the top inset and later
    // lines lie further right.
    point[0] = rect->x + d + above;
    point[1] = rect->y + d + line.width;
  } else {
    // Lines advance from right to left, so the first lies furthest right: with two lines of height
    // 10 they start 23 and 10 past the inset.
    point[0] = rect->x + d + line.height + stacked(count - lineNumber);
    point[1] = rect->y + d;
  }
}

int XlsView_DrawShapeText(const XlsWorkbook* workbook, double scale, vkdrw::Engine* engine,
                          const XlsObjectRect* rect, const XlsTextBox* text, const XlsShapeTextLines* lines,
                          int32_t lineNumber) {
  if (!workbook || !engine || !rect || !text || !lines) return VK_ERR_INVALID_PARAMETER;
  if (!text->text) return VK_SUCCESS;
  int status = VK_SUCCESS;
  if (text->rotation == 0) {
    // A failed line does not stop the ones after it, and its status is replaced by that of the
    // next line drawn.
    for (size_t i = 0; i < lines->lines.size(); ++i) {
      const XlsShapeTextLine& line = lines->lines[i];
      if (line.text.empty()) continue;
      double origin[2];
      XlsView_ShapeTextLineOrigin(rect, text, lines, int32_t(i + 1), line.font.logHeight, origin);
      status = DrawObjs_DrawTextBox(engine, line.text.data(), int32_t(line.text.size()), &line.font, line.colour, 0,
                                    origin[0], origin[1] + line.height - std::fabs(double(line.font.logHeight)), 0, 0,
                                    0, 0);
    }
    return status;
  }
  if (lineNumber < 1 || size_t(lineNumber) > lines->lines.size()) return VK_SUCCESS;
  DrawFontDesc base;
  uint32_t colour;
  // The inset of rotated lines comes from the text's first font, so lines in different fonts share
  // one margin.
  XlsView_ShapeTextFont(workbook, text->runs && text->runCount > 0 ? text->runs[0] >> 16 : 0, scale, &base, &colour);
  const XlsShapeTextLine& line = lines->lines[size_t(lineNumber) - 1];
  if (line.text.empty()) return VK_SUCCESS;
  double origin[2];
  XlsView_ShapeTextLineOrigin(rect, text, lines, lineNumber, base.logHeight, origin);
  DrawFontDesc turned = line.font;
  // Tenths of a degree, with the sign opposite to the matrix turn below: 900 here goes with -90
  // there.
  turned.escapement = turned.orientation = text->rotation == 2 ? 900 : -900;
  // The engine draws text level: the escapement becomes a turn about the origin.
  const double x = origin[0];
  const double y = static_cast<int32_t>(origin[1]) + line.height - std::fabs(double(line.font.logHeight));
  VK_MATRIX saved{};
  engine->GetTransform(&saved);
  // The turn is added to the transform in force, so the page's own scaling and offset still apply.
  VK_MATRIX turn = saved;
  V_Matrix_RotateAt(&turn, text->rotation == 2 ? -90.0 : 90.0, x, y);
  engine->SetTransform(&turn);
  status = DrawObjs_DrawTextBox(engine, line.text.data(), int32_t(line.text.size()), &turned, line.colour, 0, x, y,
                                0, 0, 0, 0);
  // Put back whether or not the text was drawn, since later drawing uses the same engine.
  engine->SetTransform(&saved);
  return status;
}
