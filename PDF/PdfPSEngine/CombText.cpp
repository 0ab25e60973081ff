// Single-style text written as content-stream operators: comb fields (one
// character per cell), the word splitter and text measuring.
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <cfloat>
#include <cmath>
#include <cstring>

#include "PdfAppearanceFonts.h"

namespace comb_text_detail {

// Widens a computed line width a little, so that rounding in FitCodes cannot reject the last code
// of a word meant to fit exactly: 100 units become 100.1.
constexpr float kFitSlack = 1.001f;
// At a line start the line may grow to at most this factor of its present width: a 200 wide field
// at scale 1 may reach 220.
constexpr float kStretchLimit = 1.1f;

bool IsBreak(uint16_t c) { return c == 10 || c == 13; }

// How many codes of the word fit in room at the size, and their advance.
int FitCodes(fz_context* ctx, pdf_font_desc* font, const uint16_t* codes, int count, float size, float room,
             float* advance) {
  // The test is strictly greater, so an exact fit counts. Advances of 4, 4 and 4 in a room of 10
  // give 2 codes and an advance of 8; the rejected code adds nothing.
  float total = 0;
  int n = 0;
  for (; n < count; ++n) {
    const float a = font_code_advance(ctx, font, codes[n]) * size / 1000;
    if (total + a > room) break;
    total += a;
  }
  *advance = total;
  return n;
}

float WordAdvance(fz_context* ctx, pdf_font_desc* font, const uint16_t* codes, int count, float size) {
  float total = 0;
  for (int i = 0; i < count; ++i) total += font_code_advance(ctx, font, codes[i]) * size / 1000;
  return total;
}

}  // namespace comb_text_detail

// The caller owns the returned array and releases it with fz_free. It ends in a zero code that
// count leaves out. On failure the result is null and count is not written.
uint16_t* text_to_codes(fz_context* ctx, const char* text, size_t bytes, int* count) {
  // The bound keeps both the code count and the byte steps below within an int.
  if (!text || !count || bytes > size_t(INT32_MAX) - 1) return nullptr;
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  // Each code takes at least one input byte, so one slot per byte plus the terminator is enough
  // for either encoding.
  uint16_t* codes = (uint16_t*)fz_malloc_no_throw(ctx, (bytes + 1) * sizeof(uint16_t));
  if (!codes) return nullptr;
  int n = 0;
  // A byte order mark selects UTF-16 and is itself dropped. A leftover odd byte is ignored: FE FF
  // 00 41 42 gives the single code 0x41. Surrogate pairs stay as two codes.
  if (bytes >= 2 && ((p[0] == 0xFE && p[1] == 0xFF) || (p[0] == 0xFF && p[1] == 0xFE))) {
    const bool big = p[0] == 0xFE;
    for (size_t i = 2; i + 1 < bytes; i += 2) codes[n++] = big ? uint16_t(p[i] << 8 | p[i + 1]) : uint16_t(p[i + 1] << 8 | p[i]);
  } else {
    size_t i = 0;
    while (i < bytes) {
      // fz_chartorune may read up to four bytes: decode from a padded copy at the end.
      char tail[5] = {0};
      const char* at = text + i;
      if (bytes - i < 4) {
        memcpy(tail, text + i, bytes - i);
        at = tail;
      }
      int rune = 0;
      int used = fz_chartorune(&rune, at);
      // At least one byte is consumed on each pass, otherwise the loop would not end.
      if (used <= 0) used = 1;
      // The padding must not count as input: a sequence cut off by the end of the text becomes one
      // replacement character.
      if (size_t(used) > bytes - i) {
        used = int(bytes - i);
        rune = 0xFFFD;
      }
      i += size_t(used);
      if (rune == 0) break;
      // Codes are 16 bits wide, so a rune such as 0x1F600 is stored as 0xFFFD instead of being
      // truncated to an unrelated character.
      codes[n++] = rune > 0xFFFF ? 0xFFFD : uint16_t(rune);
    }
  }
  codes[n] = 0;
  *count = n;
  return codes;
}

// The result is in thousandths of the font size, which is why callers multiply by size / 1000.
float font_code_advance(fz_context* ctx, pdf_font_desc* font, int code) {
  if (!font) return 0;
  // Widths from the PDF font win when there are any. Otherwise the glyph's own advance is used; it
  // is a fraction of the em, so 0.5 becomes 500.
  if (font->hmtx_len > 0 || !font->font) return float(pdf_lookup_hmtx(ctx, font, code).w);
  const int glyph = fz_encode_character(ctx, font->font, code);
  return fz_advance_glyph(ctx, font->font, glyph, 0) * 1000;
}

// Both results are per unit of font size, and the descent has its sign turned: a font descent of
// -200 comes out as 0.2.
void measure_text_height(fz_context* ctx, VFontSelection* sel, const uint16_t*, float* ascent, float* descent) {
  (void)ctx;
  const pdf_font_desc* font = sel ? sel->font : nullptr;
  if (ascent) *ascent = font ? font->ascent / 1000 : 0;
  if (descent) *descent = font ? -font->descent / 1000 : 0;
}

fz_rect measure_text_scaled(fz_context* ctx, float* size, pdf_font_desc* font, float xscale, float yscale,
                            const uint16_t* codes, int count, fz_rect rect) {
  if (!font || !size) return fz_empty_rect;
  const float width = comb_text_detail::WordAdvance(ctx, font, codes, count, 1);
  fz_rect box = fz_make_rect(0, font->descent / 1000, width, font->ascent / 1000);
  const float bw = box.x1 - box.x0, bh = box.y1 - box.y0;
  // A size of 0 asks for the largest whole size at which the text fits rect, and the caller gets
  // it back through size. For a unit box 5 wide and 1 high in a 100 by 12 rect, the smaller of 12
  // and 20 gives 12.
  if (*size == 0 && bw > 0 && bh > 0 && xscale > 0 && yscale > 0) {
    const float fit = fz_min((rect.y1 - rect.y0) / (bh * yscale), (rect.x1 - rect.x0) / (bw * xscale));
    *size = std::isfinite(fit) && fit < 1e6f ? float(int(fit)) : 0;
  }
  box.x0 *= *size * xscale;
  box.x1 *= *size * xscale;
  box.y0 *= *size * yscale;
  box.y1 *= *size * yscale;
  return box;
}

fz_buffer* create_text_buffer(fz_context* ctx, pdf_obj* widget, fz_rect bbox, VTextWidgetInfo* info,
                              const char* text, float border_width, size_t bytes, fz_rect text_rect) {
  if (!info) fz_throw(ctx, FZ_ERROR_GENERIC, "no text-widget information");
  int count = 0;
  uint16_t* codes = text_to_codes(ctx, text ? text : "", text ? bytes : 0, &count);
  if (!codes) fz_throw(ctx, FZ_ERROR_MEMORY, "Error converting a string of %u bytes", unsigned(bytes));
  fz_buffer* buf = nullptr;
  fz_var(buf);
  fz_try(ctx) {
    VFontSelection* sel = &info->font;
    // The automatic size is stored in info, so a later call with the same info finds it already
    // set.
    if (sel->da.font_size == 0) {
      const float lh = sel->line_height > 0 ? sel->line_height : 1;
      // Rounding slack so 18 / 1.2 gives 15, not 14.999.
      const double fit = double(text_rect.y1 - text_rect.y0) / double(lh) + 1e-4;
      sel->da.font_size = std::isfinite(fit) && fit > 0 && fit < 1e6 ? int(fit) : 0;
    }
    const float size = float(sel->da.font_size);
    float ascent = 0, descent = 0;
    measure_text_height(ctx, sel, codes, &ascent, &descent);
    const float width = bbox.x1 - bbox.x0, height = bbox.y1 - bbox.y0;
    // MaxLen below 1 is no comb: one run of text from the left edge.
    const int maxLen = info->max_len;
    const bool comb = maxLen >= 1;
    const float cell = comb ? width / float(maxLen) : 0;
    // Half the space an 'M' leaves in a cell: with cells of 20 and an 'M' of 8, the first code
    // starts at 6. Later codes advance by a whole cell, whatever their own width.
    const float first = comb ? (cell - font_code_advance(ctx, sel->font, 'M') * size / 1000) * 0.5f : 0;
    // Centres the span from descent to ascent vertically. With a rect from 0 to 18, size 10,
    // ascent 0.8 and descent 0.2, the baseline lands at 6 and the text covers 4 to 14.
    const fz_matrix tm = fz_translate(text_rect.x0, text_rect.y1 - ((ascent - descent) * size + (text_rect.y1 - text_rect.y0)) * 0.5f);
    buf = fz_new_buffer(ctx, 256);
    begin_field_clip(ctx, buf, text_rect, info->background);
    if (maxLen > 1 && border_width > 0 && pdf_dict_getp(ctx, widget, "MK/BC")) {
      // No more dividers than the box is points wide.
      const double limit = width > 0 ? std::floor(double(width)) : 0;
      const int dividers = int(fz_min(double(maxLen - 1), limit));
      for (int i = 1; i <= dividers; ++i) {
        // Dividers split the width inside the border evenly: for width 102, border 1 and 10 cells,
        // the first stands at 11.
        const float x = float(double(i) * (width - 2 * border_width) / maxLen + border_width);
        fz_append_printf(ctx, buf, "%g %g m %g %g l s\n", x, border_width, x, height - border_width);
      }
    }
    append_text_begin(ctx, buf, &sel->da, tm);
    if (comb) {
      // Codes beyond the last cell are not drawn.
      const int shown = count < maxLen ? count : maxLen;
      for (int i = 0; i < shown; ++i) append_text_show(ctx, buf, codes + i, 1, i == 0 ? first : cell, 0);
    } else if (count > 0) {
      append_text_show(ctx, buf, codes, count, 0, 0);
    }
    close_text_block(ctx, buf);
  }
  fz_always(ctx) fz_free(ctx, codes);
  fz_catch(ctx) {
    fz_drop_buffer(ctx, buf);
    fz_rethrow(ctx);
  }
  return buf;
}

// Returns 1 when the codes from word_start up to word_end go on the current line at x, and 0 at a
// line break or when the word needs a new line. Position carries over between calls in word_end
// and line_end_x.
int text_splitter_next(fz_context* ctx, VTextSplitter* sp) {
  namespace ctd = comb_text_detail;
  if (!sp || !sp->text || !sp->font) return 0;
  pdf_font_desc* font = sp->font->font;
  const uint16_t* t = sp->text;
  sp->x = sp->line_end_x;
  sp->word_start = sp->word_end;
  const int ws = sp->word_start;
  if (ctd::IsBreak(t[ws])) {
    int end = ws + 1;
    // Two different break codes in a row, such as CR LF, are one break; two equal ones are two.
    if (ctd::IsBreak(t[end]) && t[end] != t[ws]) ++end;
    sp->word_end = end;
    if (t[end] == 0) sp->done = 1;
    return 0;
  }
  int we = ws;
  // A space is a piece of its own, so a run of spaces comes out one at a time.
  if (t[ws] == ' ') {
    we = ws + 1;
  } else {
    while (t[we] && t[we] != ' ' && !ctd::IsBreak(t[we])) ++we;
  }
  const int length = we - ws;
  float advance = 0;
  int fitted = ctd::FitCodes(ctx, font, t + ws, length, sp->font_size, sp->unscaled_width - sp->x, &advance);
  if (fitted == 0 && sp->x == 0 && length > 0) {
    fitted = 1;
    advance = font_code_advance(ctx, font, t[ws]) * sp->font_size / 1000;
  }
  // The line width may be renegotiated once, as retry is cleared below. Text is then laid out on a
  // wider unscaled line and scale shrinks to match.
  if (fitted < length && sp->retry) {
    const float fitWidth = (sp->x + ctd::WordAdvance(ctx, font, t + ws, length, sp->font_size)) * ctd::kFitSlack;
    const float horizontal = sp->x == 0 ? ctd::kStretchLimit * sp->field_width / sp->scale : FLT_MAX;
    // The width at which one more line just fills the height. For a 100 by 20 field, line height
    // 12 and one line so far this is 120; scale becomes 0.833 and two lines take 20.
    const float vertical = sp->field_height > 0
                               ? sp->field_width * (sp->max_lines + 1) * sp->line_height / sp->field_height
                               : FLT_MAX;
    float best = fz_min(fitWidth, fz_min(horizontal, vertical));
    if (best == vertical) sp->max_lines++;
    if (best > 0 && std::isfinite(best)) {
      sp->scale = sp->field_width / best;
      sp->unscaled_width = best;
    }
    sp->retry = 0;
    fitted = ctd::FitCodes(ctx, font, t + ws, length, sp->font_size, sp->unscaled_width - sp->x, &advance);
    // A line start always takes one code, so the driver moves on.
    if (fitted == 0 && sp->x == 0 && length > 0) {
      fitted = 1;
      advance = font_code_advance(ctx, font, t[ws]) * sp->font_size / 1000;
    }
  }
  // word_end still equals word_start here, so the next call offers the same word again. At x 0 the
  // code goes on instead and splits a word too long for the line.
  if (fitted < length && sp->x > 0) return 0;
  sp->word_end = ws + fitted;
  sp->line_end_x = sp->x + advance;
  sp->done = t[sp->word_end] == 0;
  return 1;
}
