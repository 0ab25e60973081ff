// Rich-text layout: spans and styles, wrapping at spaces, alignment,
// fallback fonts, and right-to-left and Bengali runs shaped in visual order.
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "PdfAnnotFonts.h"
#include "PdfAnnotReaders.h"
#include "PdfRichTextLayout.h"

namespace rich_text_layout_detail {

// Lays a rich-text XML tree out inside a rectangle as one fz_text, then paints it in its colours
// and decorations. layout_rich_text sets the pen and walks the tree with layout_rich_text_node,
// which sends each text node to RtlLayoutSimple or, when the layout is marked complex, to
// RtlLayoutComplex. Both break lines, emit glyphs through RtlEmit and close lines through
// RtlFinishLine, which aligns them. VRichLayout carries the state between these steps, including
// colour runs that start at glyph ordinals; rich_layout_fill_text replays those runs over the
// finished text. y grows upwards, so a lower line has a smaller y.
constexpr int kExtentCacheStart = 8;
constexpr float kDefaultSize = 12;
constexpr float kMaxSize = 10000;  // a span's font size is clamped to this

bool RtlIsSpace(int c) { return c == ' ' || c == '\t'; }
bool RtlIsBreak(int c) { return c == '\r' || c == '\n'; }

bool RtlArabicIndicDigit(int c) { return (c >= 0x660 && c <= 0x669) || (c >= 0x6F0 && c <= 0x6F9); }

// The test c <= 64 takes in control characters, ASCII digits and punctuation up to '@'. So '5'
// (53) is neutral and joins the run around it, while 'A' (65) is not.
bool RtlNeutral(int c) {
  return c == '\t' || c == '\n' || c == '\r' || c == ' ' || c <= 64 || (c >= 91 && c <= 96) ||
         (c >= 123 && c <= 191) || (c >= 0x20A0 && c <= 0x20CF);
}

struct RtlRange {
  int lo, hi;
};
// Both ends belong to a range, so a single character is written with lo equal to hi. The lookup
// scans the table from the start and does not need it sorted. A character in a gap counts as class
// 1 unless another test of RtlStrongClass claims it.
constexpr RtlRange kRightToLeftRanges[] = {
    {0x591, 0x5AF},   {0x5B0, 0x5C7},   {0x5D0, 0x5EA},   {0x5EF, 0x5F4},   {0x600, 0x6FF},   {0x700, 0x70D},
    {0x710, 0x710},   {0x712, 0x72C},   {0x780, 0x7A5},   {0x7B1, 0x7B1},   {0x200F, 0x200F}, {0xFB1D, 0xFB1D},
    {0xFB1F, 0xFB28}, {0xFB2A, 0xFB36}, {0xFB38, 0xFB3C}, {0xFB3E, 0xFB3E}, {0xFB40, 0xFB41}, {0xFB43, 0xFB44},
    {0xFB46, 0xFBB1}, {0xFBD3, 0xFD3D}, {0xFD50, 0xFD8F}, {0xFD92, 0xFDC7}, {0xFDF0, 0xFDFC}, {0xFE70, 0xFE74},
    {0xFE76, 0xFEFC}};

bool RtlRightToLeft(int c) {
  for (const RtlRange& r : kRightToLeftRanges)
    if (c >= r.lo && c <= r.hi) return true;
  return false;
}

bool RtlBengali(int c) { return c >= 0x980 && c <= 0x9FF; }

// Glyph ids below this have their box kept per font, as two floats each (512 in all); higher ids
// are measured on each request.
constexpr int kGlyphBoxCache = 256;

// The glyph's outline box at unit size (the library's glyph bounds give the
// font's box for every glyph); empty for glyphs without an outline.
fz_rect RtlGlyphBox(fz_context* ctx, fz_font* font, int glyph) {
  fz_path* path = fz_outline_glyph(ctx, font, glyph, fz_identity);
  // Zero height by itself cannot raise line_top or lower line_bottom, as both start at zero.
  if (!path) return fz_make_rect(0, 0, 0, 0);
  fz_rect box = fz_empty_rect;
  fz_try(ctx) box = fz_bound_path(ctx, path, nullptr, fz_identity);
  fz_always(ctx) fz_drop_path(ctx, path);
  fz_catch(ctx) fz_rethrow(ctx);
  if (fz_is_empty_rect(box)) return fz_make_rect(0, 0, 0, 0);
  return box;
}

// Top of "M" and bottom of "g" at unit size (the font's box without them).
void RtlMeasureFontExtent(fz_context* ctx, fz_font* font, float* top, float* bottom) {
  const fz_rect bbox = fz_font_bbox(ctx, font);
  const int m = fz_encode_character(ctx, font, 'M'), g = fz_encode_character(ctx, font, 'g');
  *top = m ? RtlGlyphBox(ctx, font, m).y1 : bbox.y1;
  *bottom = g ? RtlGlyphBox(ctx, font, g).y0 : bbox.y0;
  // An unbounded font box would make lines infinitely tall, so fixed shares of the em replace
  // values that are not finite.
  if (!std::isfinite(*top)) *top = 0.8f;
  if (!std::isfinite(*bottom)) *bottom = -0.2f;
}

// Extents measured once per font for every layout of a context: outlining
// glyphs is most of a short text's layout. Each entry holds a reference to
// its font; the oldest goes when the table is full (documents' own fonts can
// be large).
constexpr size_t kSharedExtentFonts = 32;

// entry.boxes points into the same object's boxes array, so the object must not move. The table
// therefore holds it through unique_ptr: growing or erasing in the vector moves just the pointers.
struct RtlSharedExtent {
  VRichExtentCacheEntry entry;
  float boxes[2 * kGlyphBoxCache];
};

struct RtlSharedExtentTable {
  std::vector<std::unique_ptr<RtlSharedExtent>> fonts;
};

// Finds the font's entry by address, measuring and adding it on first use. nullptr means there is
// no slot or no memory, and glyph_vertical_extent then falls back to the layout's own cache. The
// pointer holds until the entry is dropped, which a later call for another font can do.
RtlSharedExtent* RtlSharedFont(fz_context* ctx, fz_font* font) {
  void** slot = v_pdf_context_extent_slot(ctx);
  if (!slot) return nullptr;
  if (!*slot) *slot = new (std::nothrow) RtlSharedExtentTable;
  auto* table = static_cast<RtlSharedExtentTable*>(*slot);
  if (!table) return nullptr;
  for (auto& shared : table->fonts)
    if (shared->entry.font == font) return shared.get();
  // Entries of fonts only this table still holds can never be asked for
  // again (a font is found by its address) and each keeps a whole program.
  for (auto it = table->fonts.begin(); it != table->fonts.end();) {
    // Taken out before the erase, which destroys the entry that holds the pointer.
    fz_font* held = (*it)->entry.font;
    // A count of 1 is this table's own reference, so no other holder is left.
    if (__atomic_load_n(&held->refs, __ATOMIC_ACQUIRE) > 1) {
      ++it;
      continue;
    }
    it = table->fonts.erase(it);
    fz_drop_font(ctx, held);
  }
  // Measured before anything is owned here: the library's errors jump.
  float top, bottom;
  RtlMeasureFontExtent(ctx, font, &top, &bottom);
  std::unique_ptr<RtlSharedExtent> made(new (std::nothrow) RtlSharedExtent);
  if (!made) return nullptr;
  made->entry.top = top;
  made->entry.bottom = bottom;
  // NAN marks a box not measured yet; zero would be a valid result.
  for (float& v : made->boxes) v = NAN;
  made->entry.boxes = made->boxes;
  try {
    // Entries are appended, so the front is the oldest. With 32 fonts held, one goes, 31 stay and
    // the new one makes 32 again.
    if (table->fonts.size() >= kSharedExtentFonts) {
      fz_drop_font(ctx, table->fonts.front()->entry.font);
      table->fonts.erase(table->fonts.begin());
    }
    table->fonts.reserve(kSharedExtentFonts);
    // The reference is taken after the reservation that may throw, so a failure there leaves none
    // behind.
    made->entry.font = fz_keep_font(ctx, font);
    table->fonts.push_back(std::move(made));
  } catch (...) {
    return nullptr;  // reserved above: only the first reservation can fail
  }
  return table->fonts.back().get();
}

VRichExtentCacheEntry* RtlSharedExtentEntry(fz_context* ctx, fz_font* font) {
  RtlSharedExtent* shared = RtlSharedFont(ctx, font);
  return shared ? &shared->entry : nullptr;
}


// Strong class of a character: 0 neutral or weak, 1, 2, 3.
int RtlStrongClass(int c) {
  // Digits are asked first, because 0x660 would otherwise match the 0x600 to 0x6FF range and count
  // as a strong right-to-left letter.
  if (RtlNeutral(c) || RtlArabicIndicDigit(c)) return 0;
  if (RtlRightToLeft(c)) return 2;
  if (RtlBengali(c)) return 3;
  return 1;
}

// One character of at most length bytes; malformed bytes give U+FFFD.
size_t RtlDecode(const char* p, size_t length, int* c) {
  // The result is at least 1, so loops that step by it come to an end even on broken text. length
  // must not be 0, as the first byte is read straight away.
  const unsigned char b = static_cast<unsigned char>(*p);
  if (b < 0x80) {
    *c = b;
    return 1;
  }
  // The lead byte tells how many bytes the character needs: 0xC3 asks for 2, 0xE0 for 3. A
  // continuation byte such as 0xA9 gives 1 and is malformed at this place.
  const size_t need = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
  // The length is compared before fz_chartorune reads, so a character cut off at the end is not
  // read past it and becomes U+FFFD.
  if (need > length || need == 1) {
    *c = 0xFFFD;
    return 1;
  }
  int rune = 0;
  const int n = fz_chartorune(&rune, p);
  *c = rune;
  return n > 0 && size_t(n) <= length ? size_t(n) : 1;
}

// In thousandths of the font size. A missing, zero or non-finite ascent becomes 800, so at size 12
// the line gets 9.6 units.
float RtlFontAscent(const VFontSelection* sel) {
  const float a = sel->font ? sel->font->ascent : 0;
  return a > 0 && std::isfinite(a) ? a : 800;
}
// Negative, as it reaches below the baseline; a descent of zero or above is taken as unset and
// becomes -200.
float RtlFontDescent(const VFontSelection* sel) {
  const float d = sel->font ? sel->font->descent : 0;
  return d < 0 && std::isfinite(d) ? d : -200;
}

// The layout keeps the font size in the pen's scale, with a and d equal, and the pen position in e
// and f.
float RtlSize(const fz_matrix& pen) { return pen.a; }

// The result is for size 1, and callers multiply it. Shaped entries carry their advance; the
// others ask the font, and an entry without a font moves nothing.
float RtlEntryAdvance(fz_context* ctx, const VGlyphEntry& e) {
  if (e.flags & kVGlyphHasPosition) return e.advanceX;
  return e.font ? fz_advance_glyph(ctx, e.font, e.glyph, 0) : 0;
}

// Top and bottom of an entry: the shaper's extents, else the glyph's.
void RtlEntryExtent(fz_context* ctx, VRichLayout* L, const VGlyphEntry& e, float size, float* top, float* bottom) {
  // The height may come with either sign, so the lower of the two ends is the bottom: bearingY 0.7
  // with height -0.9 or 0.9 gives -0.2 both ways.
  if (e.flags & kVGlyphHasExtents) {
    *top = e.bearingY * size;
    *bottom = fminf(e.bearingY + e.height, e.bearingY - e.height) * size;
  } else {
    glyph_vertical_extent(ctx, e.font, e.glyph, L, size, top, bottom);
  }
}

// Stretches the open line's reach above and below the baseline. Spaces are skipped, so blanks in a
// larger font do not push lines apart.
void RtlWidenLine(fz_context* ctx, VRichLayout* L, const VGlyphEntry& e, float size) {
  if (e.flags & kVGlyphSpace) return;
  float top, bottom;
  RtlEntryExtent(ctx, L, e, size, &top, &bottom);
  if (top > L->line_top) L->line_top = top;
  if (bottom < L->line_bottom) L->line_bottom = bottom;
}

// Opens a colour run at the next glyph to be shown. A run stores no end: it lasts until the first
// glyph of the next run, which is how rich_layout_fill_text reads it.
void RtlAddRun(fz_context* ctx, VRichLayout* L, int own, const VFontSelection* sel, int decoration) {
  if (L->run_count == L->run_capacity) {
    const int grown = L->run_capacity ? L->run_capacity * 2 : 4;
    // fz_realloc_array throws on failure and leaves the old block alone, so L->runs stays valid
    // for rich_layout_release.
    L->runs = static_cast<VRichColourRun*>(fz_realloc_array(ctx, L->runs, grown, VRichColourRun));
    L->run_capacity = grown;
  }
  VRichColourRun& r = L->runs[L->run_count++];
  r.first = L->glyph_total;
  r.own = own;
  r.count = sel->da.color_count;
  memcpy(r.color, sel->da.color, sizeof r.color);
  r.decoration = decoration;
}

// Components within 0.001 count as equal, so rounding does not split a run; a different number of
// components is a different colour whatever the values.
bool RtlColourDiffers(int count, const float* color, const VFontSelection* sel) {
  if (count != sel->da.color_count) return true;
  for (int i = 0; i < count && i < 4; ++i)
    if (fabsf(color[i] - sel->da.color[i]) > 0.001f) return true;
  return false;
}

// Emission of entries at the pen (step 5 of the layout).
void RtlEmit(fz_context* ctx, fz_text* text, VRichLayout* L, const VFontSelection* sel, fz_matrix* pen,
             const VGlyphEntry* entries, size_t count) {
  if (!count) return;
  // The underline kind sits in bits 2 to 4 and line-through in bit 5. Decoration 1 with strike 1
  // gives 4 + 32 = 36, which RtlFillDecoration takes apart again.
  const int decoration = (sel->decoration & 7) * 4 + (sel->strike == 1 ? 32 : 0);
  bool changed = false;
  int own = 1;
  if (L->run_count == 0) {
    // The first colour rides on the device call's colour only when it is
    // that colour: a first span of another colour keeps its own.
    changed = true;
    own = RtlColourDiffers(L->root_color_count, L->root_color, sel) ? 1 : 0;
  } else {
    // A run opened from here keeps own at 1, even when the text returns to the root colour.
    changed = RtlColourDiffers(L->color_count, L->color, sel);
  }
  if (changed) {
    L->color_count = sel->da.color_count;
    memcpy(L->color, sel->da.color, sizeof L->color);
    RtlAddRun(ctx, L, own, sel, decoration);
    L->decoration = decoration;
  } else if (decoration != L->decoration) {
    // Just the decoration changed, so the new run inherits from the last one whether the colour is
    // its own.
    RtlAddRun(ctx, L, L->runs[L->run_count - 1].own, sel, decoration);
    L->decoration = decoration;
  }
  const float size = RtlSize(*pen);
  for (size_t i = 0; i < count; ++i) {
    const VGlyphEntry& e = entries[i];
    // An entry without a glyph draws nothing but still moves the pen below. glyph_total counts
    // shown glyphs alone, so it stays in step with the items in the fz_text, which the run
    // boundaries rely on.
    if (e.glyph && e.font) {
      fz_matrix trm = *pen;
      // The shaper's offsets move this glyph, not the pen, so a mark set off its base does not
      // displace what follows.
      if (e.flags & kVGlyphHasPosition) {
        trm.e += e.offsetX * size;
        trm.f += e.offsetY * size;
      }
      fz_show_glyph(ctx, text, e.font, trm, e.glyph, int(e.character), 0, 0, FZ_BIDI_NEUTRAL, FZ_LANG_UNSET);
      ++L->glyph_total;
    }
    pen->e += RtlEntryAdvance(ctx, e) * size;
  }
}

// Closes the open line: aligns what was placed, moves the pen to the left edge one line down and
// resets the line's measures. A line without glyphs takes its height from the font instead.
void RtlFinishLine(fz_context* ctx, fz_text* text, VRichLayout* L, const VFontSelection* sel, fz_matrix* pen,
                   fz_rect rect) {
  const float size = RtlSize(*pen);
  L->line_ascent = RtlFontAscent(sel) * size / 1000;
  if (L->line_glyphs > 0) {
    float shift = 0;
    align_layout_line(ctx, text, rect, pen->e, pen->f, L, &shift);
    // A positive shift has lowered the glyphs, a negative one raised them. With pen 92, ascent 8,
    // line_top 7 and line_bottom -2, top alignment gives shift -1, the line ends at 91 and the pen
    // goes to 82.2. That leaves 0.8 between this line's bottom and the top of the next after its
    // own alignment.
    pen->f -= L->line_ascent + (shift - L->line_bottom + 0.8f);
    // The step above already carries the first line's centre or bottom
    // shift: shifting each later line again would push it out of the box,
    // so they stack below the first as top-aligned lines do.
    L->valign = 0;
    // The next line's first glyph will land behind the last item so far, in this span or a new
    // one; align_layout_line steps on when the index equals the span's length.
    L->line_start_span = text->tail;
    L->line_start_index = text->tail ? text->tail->len : 0;
  } else {
    // The descent is negative: at size 12 with 800 and -200 the pen moves 9.6 + 2.4 = 12 down.
    const float descent = size * RtlFontDescent(sel) / 1000;
    L->block_bottom = fminf(L->block_bottom, pen->f + descent);
    if (L->record_extents) line_extent_append(ctx, L, pen->f + L->line_ascent, pen->f + descent);
    pen->f -= L->line_ascent - descent;
  }
  L->line_top = L->line_bottom = 0;
  L->line_glyphs = 0;
  L->line_start_flag = 1;
  pen->e = rect.x0;
  // With drop_below set, reaching the bottom edge ends the layout: the layout functions return
  // early from here on, so text below the box is left out.
  if (L->drop_below && L->block_bottom <= fminf(rect.y0, rect.y1)) L->dropping = 1;
}

// A glyph for c: the selection's font, else a fallback; entry filled.
void RtlCharEntry(fz_context* ctx, VRichLayout* L, const VFontSelection* sel, int c, VGlyphEntry* e) {
  memset(static_cast<void*>(e), 0, sizeof *e);
  pdf_font_desc* cur = sel->font;
  int glyph = cur && cur->font ? fz_encode_character(ctx, cur->font, c) : 0;
  // Glyph 0 means the font lacks the character. If no fallback has it either, the entry keeps the
  // selection's font with glyph 0, so the pen moves by that glyph's advance and nothing is shown.
  if (!glyph) {
    pdf_font_desc* found = sel->font;
    const int serif = sel->font && sel->font->font ? fz_font_is_serif(ctx, sel->font->font) : 0;
    glyph = find_glyph_with_fallback(ctx, c, &L->fonts, sel->bold_state == 1, sel->italic_state == 1, serif, &found);
    if (glyph && found && found->font) cur = found;
  }
  e->glyph = uint16_t(glyph);
  e->font = cur ? cur->font : nullptr;
  e->character = uint32_t(c);
  if (RtlIsSpace(c)) e->flags |= kVGlyphSpace;
}

// Simple path (no complex scripts in the tree): step 3 of the layout.
void RtlLayoutSimple(fz_context* ctx, VFontSelection* sel, fz_text* text, const char* s, size_t n, fz_matrix* pen,
                     fz_rect rect, VRichLayout* L) {
  // Each pass of the outer loop gathers one line in pending, emits it and ends it. pos is the
  // first byte of the line and p the first byte not yet taken.
  VGlyphArray& P = L->pending;
  size_t pos = 0;
  while (pos < n) {
    P.count = 0;
    const float size = RtlSize(*pen);
    float room = rect.x1 - pen->e;
    bool between = false;
    // Index in pending of the latest word that follows a space on this line, with its byte offset
    // in wordPos. -1 means there is no such place to break at.
    long wordStart = -1;
    size_t wordPos = 0;
    bool explicitBreak = false;
    size_t p = pos;
    while (p < n) {
      int c;
      const size_t len = RtlDecode(s + p, n - p, &c);
      if (RtlIsBreak(c)) {
        explicitBreak = true;
        break;
      }
      if (RtlIsSpace(c)) {
        c = ' ';
        between = true;
      } else if (between) {
        between = false;
        L->line_start_flag = 0;
        wordStart = long(P.count);
        wordPos = p;
      } else if (L->line_start_flag) {
        L->line_start_flag = 0;
      }
      VGlyphEntry e;
      RtlCharEntry(ctx, L, sel, c, &e);
      const float advance = RtlEntryAdvance(ctx, e) * size;
      if (!L->multiline) {
        // A single line is not wrapped at words: glyphs go on until the room is used up, so the
        // last one may cross the right edge.
        if (room <= 0) break;
      } else if (advance > room) {
        // The overflowing word is taken back whole and read again on the next line: if the r of
        // "three" does not fit after "one two ", pending is cut back to "one two ". Without an
        // earlier space the word is split at this character. An overflowing space just ends the
        // line.
        if (c != ' ' && wordStart >= 0) {
          P.count = size_t(wordStart);
          p = wordPos;
        }
        break;
      }
      if (c != ' ') {
        RtlWidenLine(ctx, L, e, size);
        ++L->line_glyphs;
      }
      glyph_array_push(ctx, &P, e);
      room -= advance;
      p += len;
    }
    const bool placed = P.count > 0;
    RtlEmit(ctx, text, L, sel, pen, P.entries, P.count);
    P.count = 0;
    if (p >= n) return;  // the node's last line stays open
    // Going on would retry the same character on an equally narrow line for ever.
    if (!placed && !explicitBreak && fabsf(pen->e - rect.x0) < 0.01f) return;  // nothing fits at all
    RtlFinishLine(ctx, text, L, sel, pen, rect);
    if (L->dropping) return;
    if (explicitBreak) {
      // A carriage return and line feed together make one break.
      if (s[p] == '\r' && p + 1 < n && s[p + 1] == '\n') ++p;
      ++p;
    }
    while (p < n && RtlIsSpace(static_cast<unsigned char>(s[p]))) ++p;
    // Blanks at the start of the new line have been skipped by now, after a wrap as well as after
    // a break.
    pos = p;
  }
}

// The pending entries of a paragraph remainder, clusters relative to s.
void RtlBuildPending(fz_context* ctx, VFontSelection* sel, const char* s, size_t n, VRichLayout* L) {
  // Fills pending with the paragraph: left-to-right text as one entry per character, other scripts
  // as shaped runs, where a right-to-left run lies in visual order. Within a shaped run the font
  // changes where the current one lacks a character.
  VGlyphArray& P = L->pending;
  P.count = 0;
  fz_font* current = sel->font ? sel->font->font : nullptr;
  size_t off = 0;
  while (off < n) {
    size_t runLength = 0;
    int runClass = 1;
    classify_script_run(s + off, n - off, &runLength, &runClass);
    // An empty answer takes the rest, so the loop moves on.
    if (runLength == 0) runLength = n - off;
    const size_t runEnd = off + runLength;
    if (runClass == 1 || !current) {
      for (size_t p = off; p < runEnd;) {
        int c;
        const size_t len = RtlDecode(s + p, runEnd - p, &c);
        VGlyphEntry e;
        RtlCharEntry(ctx, L, sel, RtlIsSpace(c) ? ' ' : c, &e);
        // Offset in the paragraph, which RtlConsumedBytes later reads as the place the entry came
        // from.
        e.cluster = uint32_t(p);
        glyph_array_push(ctx, &P, e);
        p += len;
      }
    } else {
      const int rtl = runClass == 2;
      // Insertion point for the pieces of this run. glyph_array_append_run leaves it in place for
      // right-to-left text, so a second piece goes in front of the first: pieces A then B end up
      // as B A, as they are seen.
      size_t index = P.count;
      for (size_t p = off; p < runEnd;) {
        int c;
        size_t len = RtlDecode(s + p, runEnd - p, &c);
        fz_font* font = current;
        size_t q = p;
        // The selection's font takes the longest stretch it can, spaces included, so that words of
        // one font are shaped together.
        if (RtlIsSpace(c) || fz_encode_character(ctx, current, c)) {
          while (q < runEnd) {
            int d;
            const size_t l = RtlDecode(s + q, runEnd - q, &d);
            if (!RtlIsSpace(d) && !fz_encode_character(ctx, current, d)) break;
            q += l;
          }
        } else {
          pdf_font_desc* found = sel->font;
          const int serif = fz_font_is_serif(ctx, current);
          const int g =
              find_glyph_with_fallback(ctx, c, &L->fonts, sel->bold_state == 1, sel->italic_state == 1, serif, &found);
          // A character no other font has goes alone to the current font, which keeps the loop
          // moving.
          q = p + len;
          if (g && found && found->font && found->font != current) {
            font = found->font;
            while (q < runEnd) {
              int d;
              const size_t l = RtlDecode(s + q, runEnd - q, &d);
              if (!fz_encode_character(ctx, font, d)) break;
              // The stretch ends as soon as the selection's own font has the character again; a
              // space is no reason to switch back.
              if (!RtlIsSpace(d) && fz_encode_character(ctx, current, d)) break;
              q += l;
            }
          }
        }
        glyph_array_append_run(ctx, font, s + p, q - p, p, &P, rtl, &index);
        p = q;
      }
    }
    off = runEnd;
  }
}

float RtlWidth(fz_context* ctx, const VGlyphArray& A, size_t from, size_t to, float size) {
  float w = 0;
  for (size_t i = from; i < to; ++i) w += RtlEntryAdvance(ctx, A.entries[i]) * size;
  return w;
}

// The unplaced part of a paragraph's pending entries: [front, count), and
// inside a right-to-left block (stored in visual order, taken from its end)
// the part [front, block_end) still to place, the block ending at next.
struct RtlCursor {
  size_t front = 0;
  size_t block_end = 0;
  size_t block_next = 0;
  bool in_block = false;
};

// Moves what fits of the pending entries to the line (step 4.3); whether
// the line holds words is tracked in line_glyphs. Nothing is shifted in
// the pending array, so a long paragraph costs linear time.
void RtlFillLine(fz_context* ctx, VRichLayout* L, RtlCursor* cur, float room, float size) {
  VGlyphArray& P = L->pending;
  VGlyphArray& Ln = L->line;
  for (;;) {
    // The block is used up, so the cursor jumps over it as a whole.
    if (cur->in_block && cur->block_end <= cur->front) {
      cur->front = cur->block_next;
      cur->in_block = false;
    }
    if (cur->front >= P.count) return;
    const VGlyphEntry& front = P.entries[cur->front];
    if (cur->in_block || (front.flags & kVGlyphRightToLeft)) {
      if (!cur->in_block) {
        size_t j = cur->front;
        while (j < P.count && (P.entries[j].flags & kVGlyphRightToLeft)) ++j;
        cur->in_block = true;
        // The block is the whole stretch of right-to-left entries. Its last entry is read first,
        // so words are taken from the end towards front.
        cur->block_end = cur->block_next = j;
      }
      const size_t lo = cur->front, j = cur->block_end;
      size_t k = j;
      float used = 0;
      bool words = false;
      while (k > lo) {
        size_t first = k;
        float w;
        // Adjacent spaces are measured as one piece and a word as another, so a line breaks
        // between them.
        if (P.entries[k - 1].flags & kVGlyphSpace) {
          while (first > lo && (P.entries[first - 1].flags & kVGlyphSpace)) --first;
          w = RtlWidth(ctx, P, first, k, size);
        } else {
          size_t end = 0;
          float top = 0, bottom = 0;
          w = measure_glyph_run(ctx, &P, k, 1, lo, size, &first, &end, &top, &bottom, L);
        }
        if (used + w > room) break;
        if (!(P.entries[k - 1].flags & kVGlyphSpace)) words = true;
        used += w;
        k = first;
      }
      // There is no word on the line and not even one piece fits: the word is cut and its glyphs
      // are taken singly from the end, as many as there is room for.
      if (k == j && L->line_glyphs == 0) {
        while (k > lo) {
          const float a = RtlEntryAdvance(ctx, P.entries[k - 1]) * size;
          if (used + a > room) break;
          used += a;
          --k;
          words = true;
        }
      }
      if (k == j) return;
      for (size_t i = k; i < j; ++i) RtlWidenLine(ctx, L, P.entries[i], size);
      if (words) L->line_glyphs += int(j - k);
      glyph_array_reserve(ctx, &Ln, Ln.count + (j - k));
      // Copied as one stretch, so the entries keep their visual order within the line.
      memcpy(static_cast<void*>(Ln.entries + Ln.count), P.entries + k, (j - k) * sizeof(VGlyphEntry));
      Ln.count += j - k;
      cur->block_end = k;
      room -= used;
      // Part of the block did not fit, so the line is full; the rest waits for the next call.
      if (k > lo) return;
      continue;
    }
    if (front.flags & kVGlyphSpace) {
      const float a = RtlEntryAdvance(ctx, front) * size;
      if (a > room) return;
      glyph_array_push(ctx, &Ln, front);
      ++cur->front;
      room -= a;
      continue;
    }
    // A left-to-right word reaches to the next space or right-to-left entry.
    size_t j = cur->front;
    while (j < P.count && !(P.entries[j].flags & (kVGlyphSpace | kVGlyphRightToLeft))) ++j;
    const float w = RtlWidth(ctx, P, cur->front, j, size);
    size_t take = j - cur->front;
    if (w > room) {
      // On a line that already holds words the whole word waits for the next line.
      if (L->line_glyphs != 0) return;
      // A word wider than an empty line goes glyph by glyph.
      float used = 0;
      // With room 25 and five glyphs of 10 each, two are taken (20), as a third would need 30.
      take = 0;
      while (cur->front + take < j) {
        const float a = RtlEntryAdvance(ctx, P.entries[cur->front + take]) * size;
        if (used + a > room) break;
        used += a;
        ++take;
      }
    }
    for (size_t i = cur->front; i < cur->front + take; ++i) {
      RtlWidenLine(ctx, L, P.entries[i], size);
      glyph_array_push(ctx, &Ln, P.entries[i]);
    }
    L->line_glyphs += int(take);
    cur->front += take;
    if (w > room) return;
    room -= w;
  }
}

// Whether entries remain to be placed.
bool RtlCursorMore(const VRichLayout* L, const RtlCursor& cur) {
  // Entries left inside the block settle the answer; once there are none, the entries from
  // block_next on decide.
  return (cur.in_block && cur.block_end > cur.front) || (cur.in_block ? cur.block_next : cur.front) < L->pending.count;
}

// Bytes of the paragraph before the first byte an unplaced entry came from
// (the shaping cluster of what is left; clusters fall from left to right
// inside a right-to-left block).
size_t RtlConsumedBytes(const VRichLayout* L, const RtlCursor& cur, size_t total) {
  // With clusters 8 6 4 2 0 and the last two entries placed, block_end is 3 and entry 2 gives 4,
  // the lowest byte still unplaced.
  if (cur.in_block && cur.block_end > cur.front) return L->pending.entries[cur.block_end - 1].cluster;
  const size_t i = cur.in_block ? cur.block_next : cur.front;
  return i < L->pending.count ? L->pending.entries[i].cluster : total;
}

// Complex-script path: step 4 of the layout, one paragraph at a time; the
// paragraph is shaped once and its lines taken from the shaped entries.
void RtlLayoutComplex(fz_context* ctx, VFontSelection* sel, fz_text* text, const char* s, size_t n, fz_matrix* pen,
                      fz_rect rect, VRichLayout* L) {
  size_t pos = 0;
  for (;;) {
    size_t end = pos;
    while (end < n && !RtlIsBreak(static_cast<unsigned char>(s[end]))) ++end;
    // more_paragraphs and paragraph_consumed record in the layout how far the text got: whether a
    // break follows, and how many bytes of this paragraph have been placed.
    L->more_paragraphs = end < n;
    L->paragraph_consumed = 0;
    if (end > pos) {
      const float size = RtlSize(*pen);
      RtlBuildPending(ctx, sel, s + pos, end - pos, L);
      RtlCursor cur;
      for (;;) {
        L->line.count = 0;
        // Compared after filling, to tell whether the line took anything.
        const size_t frontBefore = cur.front, blockBefore = cur.block_end;
        RtlFillLine(ctx, L, &cur, rect.x1 - pen->e, size);
        const bool more = RtlCursorMore(L, cur);
        // At a wrap the blanks at the end of the line are removed before the pen passes them, so
        // that alignment does not count their width. A paragraph's last line keeps them, as more
        // text may follow on it.
        if (more)
          while (L->line.count > 0 && (L->line.entries[L->line.count - 1].flags & kVGlyphSpace)) --L->line.count;
        const bool placed = cur.front != frontBefore || cur.block_end != blockBefore;
        RtlEmit(ctx, text, L, sel, pen, L->line.entries, L->line.count);
        L->line.count = 0;
        L->paragraph_consumed = more ? RtlConsumedBytes(L, cur, end - pos) : end - pos;
        if (!more) break;
        if (!placed && fabsf(pen->e - rect.x0) < 0.01f) break;  // nothing fits at the very start of a line
        RtlFinishLine(ctx, text, L, sel, pen, rect);
        if (L->dropping) break;
        // The next line starts without the spaces at the break.
        for (;;) {
          if (cur.in_block && cur.block_end > cur.front &&
              (L->pending.entries[cur.block_end - 1].flags & kVGlyphSpace)) {
            // Inside a right-to-left block the next entry in reading order is the last one, so
            // blanks are taken off at block_end.
            --cur.block_end;
            continue;
          }
          // Blanks may have been all that was left of the block, and the entries behind it can
          // begin with blanks as well.
          if (cur.in_block && cur.block_end <= cur.front) {
            cur.front = cur.block_next;
            cur.in_block = false;
            continue;
          }
          if (!cur.in_block && cur.front < L->pending.count &&
              (L->pending.entries[cur.front].flags & kVGlyphSpace) &&
              !(L->pending.entries[cur.front].flags & kVGlyphRightToLeft)) {
            ++cur.front;
            continue;
          }
          break;
        }
      }
      L->pending.count = 0;
    }
    if (end >= n || L->dropping) return;  // the node's last line stays open
    // Reached for empty paragraphs too, so a blank line keeps its height.
    RtlFinishLine(ctx, text, L, sel, pen, rect);
    if (L->dropping) return;
    pos = end + ((s[end] == '\r' && end + 1 < n && s[end + 1] == '\n') ? 2 : 1);
  }
}

// Makes a copy with its own font reference and font name, so that releasing the child's selection
// leaves the parent's whole.
void RtlCopySelection(fz_context* ctx, const VFontSelection* from, VFontSelection* to) {
  *to = *from;
  to->font = pdf_keep_font(ctx, from->font);
  // Cleared before the copy that may throw; otherwise both selections would point to one string.
  to->da.font_name = nullptr;
  if (from->da.font_name) {
    fz_try(ctx) to->da.font_name = fz_strdup(ctx, from->da.font_name);
    fz_catch(ctx) {
      // The caller has not yet counted this selection in depth, so RtlReleaseStyles would miss it
      // and the font goes back here.
      pdf_drop_font(ctx, to->font);
      to->font = nullptr;
      fz_rethrow(ctx);
    }
  }
}

// Whether a shaped glyph is 0 where the font itself maps the character.
bool RtlShaperMissedGlyphs(fz_context* ctx, fz_font* font, const char* text, const VGlyphArray* array,
                           size_t from) {
  // text must end in a zero byte. A glyph 0 for a character the font does not map either is a
  // missing character, not a failure of the shaper.
  const size_t length = strlen(text);
  for (size_t i = from; i < array->count; ++i) {
    const VGlyphEntry& e = array->entries[i];
    if (e.glyph || e.cluster >= length) continue;
    int c;
    RtlDecode(text + e.cluster, length - e.cluster, &c);
    if (fz_encode_character(ctx, font, c)) return true;
  }
  return false;
}

// One entry per character with the font's own advance, reversed for a
// right-to-left run; the count appended.
uint32_t RtlUnshapedRun(fz_context* ctx, fz_font* font, const char* text, size_t length, VGlyphArray* array,
                        int right_to_left) {
  // Glyph and advance are set here; shape_utf8_run adds the flags afterwards. Digit groups arrive
  // reversed from there, so the reversal at the end restores them.
  const size_t before = array->count;
  for (size_t p = 0; p < length;) {
    int c;
    const size_t len = RtlDecode(text + p, length - p, &c);
    VGlyphEntry e;
    memset(static_cast<void*>(&e), 0, sizeof e);
    e.glyph = uint16_t(fz_encode_character(ctx, font, c));
    e.font = font;
    e.advanceX = fz_advance_glyph(ctx, font, e.glyph, 0);
    e.cluster = uint32_t(p);
    glyph_array_push(ctx, array, e);
    p += len;
  }
  if (right_to_left) std::reverse(array->entries + before, array->entries + array->count);
  return uint32_t(array->count - before);
}

bool RtlIsLayoutTag(fz_xml* node) {
  return fz_xml_is_tag(node, "body") || fz_xml_is_tag(node, "p") || fz_xml_is_tag(node, "span");
}

int RtlTextHasComplex(const char* s) {
  const size_t n = strlen(s);
  for (size_t p = 0; p < n;) {
    int c;
    p += RtlDecode(s + p, n - p, &c);
    if (RtlRightToLeft(c) || RtlArabicIndicDigit(c) || RtlBengali(c)) return 1;
  }
  return 0;
}

// Releases the selections of the open elements (after an error).
void RtlReleaseStyles(fz_context* ctx, VRichLayout* L) {
  // depth counts the open elements, so the innermost selection has index depth - 1, split into a
  // block and a place inside it. Releasing runs outwards and leaves depth at 0, so a second call
  // does nothing.
  for (; L->depth > 0; --L->depth) {
    VFontSelection* block = L->styles[(L->depth - 1) / kVRichStyleBlock];
    if (block) appearance_font_release(ctx, &block[(L->depth - 1) % kVRichStyleBlock]);
  }
}

int RtlHasComplex(fz_xml* node, int depth) {
  // The same cap as in layout_rich_text_node bounds the recursion on deeply nested markup.
  if (!node || depth > kVRichMaxDepth) return 0;
  if (const char* t = fz_xml_text(node)) return RtlTextHasComplex(t);
  for (fz_xml* child = fz_xml_down(node); child; child = fz_xml_next(child))
    if (RtlHasComplex(child, depth + 1)) return 1;
  return 0;
}

// Decoration bars (underline, double, line-through) under a glyph range.
void RtlFillDecoration(fz_context* ctx, fz_device* dev, fz_matrix ctm, fz_colorspace* cs, const float* color,
                       float alpha, int decoration, float x0, float x1, float y, float size) {
  // Undoes the packing of RtlEmit: 36 gives kind 1 and line-through. At size 10 and baseline 100
  // the bars then start at 98.8 and 102.8, each 0.5 thick.
  const int kind = (decoration & 31) / 4;
  const float thick = 0.05f * size;
  float bars[3];
  int count = 0;
  if (kind >= 1) bars[count++] = y - 0.12f * size;
  // Kinds 3 and 4 add a second bar below the first, while kind 2 draws the same single bar as kind
  // 1.
  if (kind == 3 || kind == 4) bars[count++] = y - 0.22f * size;
  if (decoration & 32) bars[count++] = y + 0.28f * size;
  if (!count) return;
  fz_path* path = fz_new_path(ctx);
  fz_try(ctx) {
    for (int i = 0; i < count; ++i) fz_rectto(ctx, path, x0, bars[i], x1, bars[i] + thick);
    fz_fill_path(ctx, dev, path, 0, ctm, cs, color, alpha, fz_default_color_params);
  }
  fz_always(ctx) fz_drop_path(ctx, path);
  fz_catch(ctx) fz_rethrow(ctx);
}

// Moves a block laid out from the top down to the bottom edge (or half
// way for centre); a block taller than the box stays at the top.
void RtlShiftBlock(fz_text* text, VRichLayout* L, float bottom) {
  if (!(L->block_bottom > bottom)) return;
  // block_bottom is the lowest point the text reached. With 60 free below it, a bottom-aligned
  // block moves down by 60 and a centred one by 30.
  const float delta = L->valign == kVRichVAlignBottom ? L->block_bottom - bottom : (L->block_bottom - bottom) / 2;
  for (fz_text_span* s = text->head; s; s = s->next)
    for (int i = 0; i < s->len; ++i) s->items[i].y -= delta;
  // The recorded line extents move along, or they would no longer match the glyphs.
  for (int i = 0; i < 2 * L->extent_pairs; ++i) L->extents[i] -= delta;
}

}  // namespace rich_text_layout_detail

// Measures the leading run of one script. The first strong character sets the class and the next
// strong one of another class ends the run, so neutral characters before and between belong to it.
// "abc " before a Hebrew word is a run of 4 bytes and class 1. A zero byte ends the text early.
void classify_script_run(const char* text, size_t length, size_t* run_length, int* run_class) {
  namespace rtl = rich_text_layout_detail;
  int cls = 0;
  bool weakDigit = false;
  size_t p = 0;
  while (p < length && text[p]) {
    int c;
    const size_t len = rtl::RtlDecode(text + p, length - p, &c);
    const int strong = rtl::RtlStrongClass(c);
    if (strong == 0) {
      // Arabic digits do not set the class by themselves; they make the run right-to-left when no
      // strong character turns up.
      if (rtl::RtlArabicIndicDigit(c)) weakDigit = true;
    } else if (cls == 0) {
      cls = strong;
    } else if (strong != cls) {
      break;
    }
    p += len;
  }
  if (cls == 0) cls = weakDigit ? 2 : 1;
  // A right-to-left run gives its trailing spaces back: a two-byte Hebrew letter, a space and "a"
  // stop at byte 3, and the run is cut to 2. The space then opens the next run.
  if (cls == 2)
    while (p > 0 && rtl::RtlIsSpace(static_cast<unsigned char>(text[p - 1]))) --p;
  if (p == 0 && length > 0) {
    // Only whitespace given back: it forms a left-to-right run of its own.
    while (p < length && rtl::RtlIsSpace(static_cast<unsigned char>(text[p]))) ++p;
    cls = 1;
  }
  if (run_length) *run_length = p;
  if (run_class) *run_class = cls;
}

int rich_text_has_rtl(fz_xml* node) { return rich_text_layout_detail::RtlHasComplex(node, 0); }

void glyph_array_push(fz_context* ctx, VGlyphArray* array, const VGlyphEntry& entry) {
  glyph_array_reserve(ctx, array, array->count + 1);
  array->entries[array->count++] = entry;
}

void glyph_array_move(fz_context* ctx, VGlyphArray* from, size_t start, size_t count, VGlyphArray* to) {
  if (start >= from->count || count == 0) return;
  // A count beyond the end is cut to what is there. The entries are appended to the target, and
  // the gap they leave is closed.
  if (count > from->count - start) count = from->count - start;
  glyph_array_reserve(ctx, to, to->count + count);
  memcpy(static_cast<void*>(to->entries + to->count), from->entries + start, count * sizeof(VGlyphEntry));
  to->count += count;
  memmove(static_cast<void*>(from->entries + start), from->entries + start + count,
          (from->count - start - count) * sizeof(VGlyphEntry));
  from->count -= count;
}

int glyph_array_take_space(fz_context* ctx, VGlyphArray* from, VGlyphArray* to) {
  if (from->count == 0 || !(from->entries[0].flags & kVGlyphSpace)) return 0;
  glyph_array_move(ctx, from, 0, 1, to);
  return 1;
}

void glyph_array_drop_initial_spaces(VGlyphArray* array) {
  size_t k = 0;
  while (k < array->count && (array->entries[k].flags & kVGlyphSpace)) ++k;
  if (!k) return;
  memmove(static_cast<void*>(array->entries), array->entries + k, (array->count - k) * sizeof(VGlyphEntry));
  array->count -= k;
}

// Appends the glyphs of one run in one font and returns their number. Entries come out marked with
// position and direction, and their clusters are byte offsets within this run.
uint32_t shape_utf8_run(fz_context* ctx, fz_font* font, const char* text, size_t length, VGlyphArray* array,
                        int right_to_left) {
  namespace rtl = rich_text_layout_detail;
  if (!font || !length) return 0;
  // A copy is needed because digits are turned round in place and the glyph check below relies on
  // a closing zero byte.
  char* copy = static_cast<char*>(fz_malloc(ctx, length + 1));
  memcpy(copy, text, length);
  copy[length] = 0;
  uint32_t n = 0;
  fz_try(ctx) {
    if (right_to_left) {
      // Digit groups read left to right inside right-to-left text, so they
      // go in reversed and the forced direction turns them back.
      for (size_t p = 0; p < length;) {
        if (copy[p] < '0' || copy[p] > '9') {
          ++p;
          continue;
        }
        size_t q = p;
        while (q < length) {
          if (copy[q] >= '0' && copy[q] <= '9')
            ++q;
          else if ((copy[q] == ',' || copy[q] == '.') && q + 1 < length && copy[q + 1] >= '0' && copy[q + 1] <= '9')
            ++q;
          else
            break;
        }
        // A comma or point between digits belongs to the group: "12.5" goes in as "5.21" and reads
        // 12.5 again after shaping.
        for (size_t a = p, b = q - 1; a < b; ++a, --b) {
          const char t = copy[a];
          copy[a] = copy[b];
          copy[b] = t;
        }
        p = q;
      }
    }
    const size_t before = array->count;
    n = v_convert_utf8_to_glyphs(ctx, font, copy, length, array, right_to_left);
    if (rtl::RtlShaperMissedGlyphs(ctx, font, copy, array, before)) {
      // The shaper cannot read this face (a bare CFF or Type 1 font has no
      // tables for it): the characters go one by one, in visual order.
      array->count = before;
      n = rtl::RtlUnshapedRun(ctx, font, copy, length, array, right_to_left);
    }
    // Space entries are recognised by glyph id. A result of 0 means the font maps no space;
    // without that test each missing glyph would count as one.
    const int space = fz_encode_character(ctx, font, ' ');
    uint32_t previousCluster = UINT32_MAX;
    for (size_t i = before; i < array->count; ++i) {
      VGlyphEntry& e = array->entries[i];
      e.font = font;
      // A zero advance is the shaper's answer too (marks), not "unknown".
      e.flags |= kVGlyphHasPosition;
      if (right_to_left) e.flags |= kVGlyphRightToLeft;
      if (space && e.glyph == space) e.flags |= kVGlyphSpace;
      e.character = 0;
      // Several glyphs can share a cluster; the first gets the character and the ones after it 0,
      // so the text does not repeat it.
      if (e.cluster < length && e.cluster != previousCluster) {
        int c;
        rtl::RtlDecode(copy + e.cluster, length - e.cluster, &c);
        e.character = uint32_t(c);
      }
      previousCluster = e.cluster;
    }
  }
  fz_always(ctx) fz_free(ctx, copy);
  fz_catch(ctx) fz_rethrow(ctx);
  return n;
}

// Shapes a piece and puts its entries at *index. base is the piece's offset in the paragraph,
// added because the clusters count from the piece's own start.
void glyph_array_append_run(fz_context* ctx, fz_font* font, const char* text, size_t length, size_t base,
                            VGlyphArray* array, int right_to_left, size_t* index) {
  const size_t before = array->count;
  const uint32_t n = shape_utf8_run(ctx, font, text, length, array, right_to_left);
  if (!n) return;
  for (size_t i = before; i < array->count; ++i) array->entries[i].cluster += uint32_t(base);
  size_t at = *index <= before ? *index : before;
  // New entries arrive at the end and are then moved into place: with 5 entries before, index 3
  // and 2 new ones, old entries 3 and 4 go to 5 and 6, and the new ones to 3 and 4.
  if (at < before) {
    // Rotate the new entries to the insertion index.
    VGlyphEntry* tmp = static_cast<VGlyphEntry*>(fz_malloc_array(ctx, n, VGlyphEntry));
    memcpy(static_cast<void*>(tmp), array->entries + before, n * sizeof(VGlyphEntry));
    memmove(static_cast<void*>(array->entries + at + n), array->entries + at, (before - at) * sizeof(VGlyphEntry));
    memcpy(static_cast<void*>(array->entries + at), tmp, n * sizeof(VGlyphEntry));
    fz_free(ctx, tmp);
  }
  if (!right_to_left) *index = at + n;
}

// Frees the context's shared table and gives back the font reference of each entry. The slot is
// cleared, so a later measurement starts a new table.
void v_pdf_release_glyph_extents(fz_context* ctx) {
  void** slot = v_pdf_context_extent_slot(ctx);
  if (!slot || !*slot) return;
  auto* table = static_cast<rich_text_layout_detail::RtlSharedExtentTable*>(*slot);
  for (auto& shared : table->fonts) fz_drop_font(ctx, shared->entry.font);
  delete table;
  *slot = nullptr;
}

// Gives a glyph's reach above and below the baseline at the given size, using the layout's cache
// first and then the context's shared table. Without a shared entry the layout gets one of its
// own, and without memory for that the glyph is measured uncached.
void glyph_vertical_extent(fz_context* ctx, fz_font* font, int glyph, VRichLayout* layout, float size, float* top,
                           float* bottom) {
  namespace rtl = rich_text_layout_detail;
  VRichExtentCacheEntry* entry = nullptr;
  for (int i = 0; layout && i < layout->extent_cache_count; ++i)
    if (layout->extent_cache[i].font == font) entry = &layout->extent_cache[i];
  if (!entry && layout && font) entry = rtl::RtlSharedExtentEntry(ctx, font);
  if (!entry && layout && font) {
    if (layout->extent_cache_count == layout->extent_cache_capacity) {
      const int grown = layout->extent_cache_capacity ? layout->extent_cache_capacity * 2 : rtl::kExtentCacheStart;
      auto* grownCache = static_cast<VRichExtentCacheEntry*>(
          fz_realloc_no_throw(ctx, layout->extent_cache, sizeof(VRichExtentCacheEntry) * size_t(grown)));
      // When growing fails the old cache stays in use and this font goes without an entry.
      if (grownCache) {
        layout->extent_cache = grownCache;
        layout->extent_cache_capacity = grown;
      }
    }
    if (layout->extent_cache_count < layout->extent_cache_capacity) {
      entry = &layout->extent_cache[layout->extent_cache_count++];
      entry->font = font;
      // Null before measuring, which can throw: the entry is counted already, and
      // rich_layout_release frees its boxes.
      entry->boxes = nullptr;
      rtl::RtlMeasureFontExtent(ctx, font, &entry->top, &entry->bottom);
      entry->boxes = static_cast<float*>(fz_malloc_no_throw(ctx, sizeof(float) * 2 * rtl::kGlyphBoxCache));
      for (int i = 0; entry->boxes && i < 2 * rtl::kGlyphBoxCache; ++i) entry->boxes[i] = NAN;
    }
  }
  float t = 0, b = 0;
  // NAN says the glyph was not measured yet. Cached values are for size 1, so one entry serves
  // text of different sizes.
  if (entry && entry->boxes && glyph >= 0 && glyph < rtl::kGlyphBoxCache && !std::isnan(entry->boxes[2 * glyph])) {
    t = entry->boxes[2 * glyph];
    b = entry->boxes[2 * glyph + 1];
  } else if (font) {
    const fz_rect box = rtl::RtlGlyphBox(ctx, font, glyph);
    t = std::isfinite(box.y1) ? box.y1 : 0;
    b = std::isfinite(box.y0) ? box.y0 : 0;
    if (entry && entry->boxes && glyph >= 0 && glyph < rtl::kGlyphBoxCache) {
      entry->boxes[2 * glyph] = t;
      entry->boxes[2 * glyph + 1] = b;
    }
  }
  if (entry) {
    // The reach is at least that of "M" and "g", so a line does not shrink for lack of tall
    // letters. A full stop 0.1 high in a font with 0.7 and -0.2 gives 7 and -2 at size 10.
    t = fmaxf(t, entry->top);
    b = fminf(b, entry->bottom);
  }
  *top = t * size;
  *bottom = b * size;
}

// Returns the width of the word at start and collects its highest and lowest reach in the same
// pass. Backward it covers [first, start) and stops behind a space or at limit; forward it covers
// [start, end). A space right at start gives an empty range and width 0.
float measure_glyph_run(fz_context* ctx, const VGlyphArray* array, size_t start, int backward, size_t limit,
                        float size, size_t* first, size_t* end, float* top, float* bottom, VRichLayout* layout) {
  namespace rtl = rich_text_layout_detail;
  size_t a = start, b = start;
  if (backward) {
    while (a > limit && !(array->entries[a - 1].flags & kVGlyphSpace)) --a;
  } else {
    const size_t stop = limit < array->count ? limit : array->count;
    while (b < stop && !(array->entries[b].flags & kVGlyphSpace)) ++b;
  }
  float w = 0, t = 0, btm = 0;
  for (size_t i = a; i < b; ++i) {
    const VGlyphEntry& e = array->entries[i];
    w += rtl::RtlEntryAdvance(ctx, e) * size;
    float gt, gb;
    rtl::RtlEntryExtent(ctx, layout, e, size, &gt, &gb);
    t = fmaxf(t, gt);
    btm = fminf(btm, gb);
  }
  *first = a;
  *end = b;
  *top = t;
  *bottom = btm;
  return w;
}

void line_extent_append(fz_context* ctx, VRichLayout* layout, float top, float bottom) {
  // A line that overlaps a recorded one or lies above it is left out, so the pairs run downwards
  // without overlapping.
  for (int i = 0; i < layout->extent_pairs; ++i)
    if (layout->extents[2 * i + 1] < top) return;
  if (layout->extent_pairs == layout->extent_capacity) {
    const int grown = layout->extent_capacity ? layout->extent_capacity * 2 : 4;  // 32 bytes first
    layout->extents = static_cast<float*>(fz_realloc_array(ctx, layout->extents, size_t(grown) * 2, float));
    layout->extent_capacity = grown;
  }
  layout->extents[2 * layout->extent_pairs] = top;
  layout->extents[2 * layout->extent_pairs + 1] = bottom;
  ++layout->extent_pairs;
}

void align_layout_line(fz_context* ctx, fz_text* text, fz_rect rect, float pen_x, float pen_y, VRichLayout* L,
                       float* shift) {
  (void)ctx;
  fz_text_span* span = L->line_start_span ? L->line_start_span : text->head;
  int index = L->line_start_span ? L->line_start_index : 0;
  if (span && index >= span->len) {
    span = span->next;
    index = 0;
  }
  const float top = fmaxf(rect.y0, rect.y1), bottom = fminf(rect.y0, rect.y1);
  float dx = 0;
  if (span && L->halign != kVRichAlignLeft) {
    const float leftmost = span->items[index].x;
    // Free width of the line: in a box of 200 with 150 used, right alignment moves it by 50 and
    // centring by 25.
    dx = (rect.x1 - rect.x0) - (pen_x - leftmost);
    if (L->halign == kVRichAlignCentre) dx /= 2;
  }
  // How far the line goes down. In a box from 0 to 100 with pen 92, ascent 8, line_top 7 and
  // line_bottom -2, centring gives 45.5 (baseline 46.5), bottom 90 (baseline 2, lowest point on
  // the edge) and top -1 (baseline 93, highest point at 100). The centre and bottom cases count on
  // a pen one ascent below the box top, as the first line has.
  float d;
  if (L->valign == kVRichVAlignCentre)
    d = top - ((rect.y0 + rect.y1) / 2 + L->line_top / 2 - L->line_top) - L->line_ascent;
  else if (L->valign == kVRichVAlignBottom)
    d = (top - (bottom - L->line_bottom)) - L->line_ascent;
  else
    d = L->line_top - L->line_ascent;
  if (fabsf(dx) >= 0.001f || fabsf(d) >= 0.001f) {
    // The line reaches from its first item to the end of the text, so later spans move from their
    // first item on.
    for (fz_text_span* s = span; s; s = s->next, index = 0)
      for (int i = index; i < s->len; ++i) {
        s->items[i].x += dx;
        s->items[i].y -= d;
      }
  }
  L->block_bottom = fminf(L->block_bottom, pen_y - d + L->line_bottom);
  if (L->record_extents) line_extent_append(ctx, L, L->line_top + pen_y - d, pen_y - d + L->line_bottom);
  // RtlFinishLine needs the shift to place the next line, as the caller's pen is not changed here.
  if (shift) *shift = d;
}

// Lays out a node and its children, carrying the pen on from where the previous node stopped. An
// element works on its own copy of the selection and pen, so its size, colour and font end with
// it.
void layout_rich_text_node(fz_context* ctx, VFontSelection* sel, fz_text* text, fz_xml* node, fz_matrix* pen,
                           fz_rect rect, VRichLayout* L) {
  namespace rtl = rich_text_layout_detail;
  if (!node || L->dropping) return;
  if (const char* t = fz_xml_text(node)) {
    if (L->complex)
      rtl::RtlLayoutComplex(ctx, sel, text, t, strlen(t), pen, rect, L);
    else
      rtl::RtlLayoutSimple(ctx, sel, text, t, strlen(t), pen, rect, L);
    return;
  }
  // A line break element ends the line as a line feed would.
  if (fz_xml_is_tag(node, "br")) {
    rtl::RtlFinishLine(ctx, text, L, sel, pen, rect);
    return;
  }
  // Other elements (b, i, a, ...) take no style of their own, but their
  // text is the field's text too and is laid out.
  if (L->depth >= kVRichMaxDepth) return;
  const bool styled = rtl::RtlIsLayoutTag(node);
  // The copies live in the layout so that an error anywhere below releases
  // them without a try level per element (the library's are few).
  VFontSelection*& block = L->styles[L->depth / kVRichStyleBlock];
  if (!block) block = static_cast<VFontSelection*>(fz_calloc(ctx, kVRichStyleBlock, sizeof(VFontSelection)));
  VFontSelection* own = &block[L->depth % kVRichStyleBlock];
  // Copied before depth is raised, so that depth counts complete selections.
  rtl::RtlCopySelection(ctx, sel, own);
  ++L->depth;
  fz_matrix ownPen = *pen;
  // A paragraph after laid-out text starts on a line of its own.
  if (fz_xml_is_tag(node, "p") && L->line_glyphs > 0) rtl::RtlFinishLine(ctx, text, L, own, &ownPen, rect);
  if (const char* css = styled ? fz_xml_att(node, "style") : nullptr) {
    PdfEngineRunStyle style;
    memset(&style, 0, sizeof style);
    style.bold = 2;
    style.italic = 2;
    style.decoration = -8;
    style.lineThrough = 2;
    // If the style leaves this at 0, it passes none of the counts tested below and the parent's
    // colour stays.
    style.componentCount = 0;
    pdfannot::parse_rich_text_style(css, &style);
    // The size is cut to whole units, so 10.5 becomes 10. A size of 0.5 becomes 0 and is replaced
    // by the default below.
    if (style.fontSize > 0 && std::isfinite(style.fontSize))
      own->da.font_size = int(fminf(float(style.fontSize), rtl::kMaxSize));
    // Components beyond the count are set to zero, so no part of the parent's colour remains.
    if (style.componentCount == 1 || style.componentCount == 3 || style.componentCount == 4) {
      own->da.color_count = style.componentCount;
      for (int i = 0; i < 4; ++i) own->da.color[i] = i < style.componentCount ? style.components[i] : 0;
    }
    font_info_apply_style(ctx, own, &style, &L->fonts);
  }
  if (own->da.font_size < 0.001) own->da.font_size = int(rtl::kDefaultSize);
  const float size = float(own->da.font_size);
  // The scale must follow the size, as RtlSize reads it from the pen.
  if (size != ownPen.a) ownPen.a = ownPen.d = size;
  for (fz_xml* child = fz_xml_down(node); child; child = fz_xml_next(child))
    layout_rich_text_node(ctx, own, text, child, &ownPen, rect, L);
  // Taken off the count before its release, so that RtlReleaseStyles cannot release it again.
  --L->depth;
  appearance_font_release(ctx, own);
  // Just the position goes back; the parent keeps its own scale.
  pen->e = ownPen.e;
  pen->f = ownPen.f;
}

// Returns a new text that the caller must drop. Throws without a usable font or with a box that is
// not finite. sel itself is corrected: a size of 0, below 0 or above 10000 becomes 12.
fz_text* layout_rich_text(fz_context* ctx, VRichLayout* L, VFontSelection* sel, fz_rect rect) {
  namespace rtl = rich_text_layout_detail;
  if (!L || !sel || !sel->font || !sel->font->font) fz_throw(ctx, FZ_ERROR_GENERIC, "no layout font");
  if (!std::isfinite(rect.x0) || !std::isfinite(rect.y0) || !std::isfinite(rect.x1) || !std::isfinite(rect.y1))
    fz_throw(ctx, FZ_ERROR_GENERIC, "bad layout box");
  if (sel->da.font_size == 0) sel->da.font_size = int(rtl::kDefaultSize);
  if (sel->da.font_size < 0 || sel->da.font_size > rtl::kMaxSize) sel->da.font_size = int(rtl::kDefaultSize);
  const float size = float(sel->da.font_size);
  const float top = fmaxf(rect.y0, rect.y1);
  fz_matrix pen = fz_scale(size, size);
  pen.e = rect.x0;
  // First baseline: at size 12 with ascent 800 it lies 9.6 below the top edge.
  pen.f = top - size * rtl::RtlFontAscent(sel) / 1000;
  fz_text* text = fz_new_text(ctx);
  // Several lines are laid out from the top and then moved as one block:
  // each line's own centre or bottom shift would also push the next line
  // down by it, so lines after the first would leave the box.
  const int valign = L->valign;
  const int blockAlign = L->multiline && (valign == kVRichVAlignCentre || valign == kVRichVAlignBottom) ? valign : 0;
  if (blockAlign) L->valign = 0;
  L->block_bottom = top;
  // Kept for RtlEmit, which compares the first span with it to see whether the device call's
  // colour will do.
  L->root_color_count = sel->da.color_count;
  memcpy(L->root_color, sel->da.color, sizeof L->root_color);
  L->line_start_span = nullptr;
  L->line_start_index = 0;
  L->line_start_flag = 1;
  L->line_top = L->line_bottom = 0;
  L->line_glyphs = 0;
  L->dropping = 0;
  L->line_ascent = size * rtl::RtlFontAscent(sel) / 1000;
  fz_try(ctx) {
    if (L->record_extents && !L->extents) {
      L->extents = static_cast<float*>(fz_malloc_array(ctx, 8, float));
      L->extent_capacity = 4;
    }
    layout_rich_text_node(ctx, sel, text, L->xml ? fz_xml_root(L->xml) : nullptr, &pen, rect, L);
    // The last line has no break after it, so it is still unaligned.
    if (L->line_glyphs > 0) {
      float shift = 0;
      L->line_ascent = size * rtl::RtlFontAscent(sel) / 1000;
      align_layout_line(ctx, text, rect, pen.e, pen.f, L, &shift);
    }
    // Restored before the block moves: it was cleared for the line-by-line layout, and
    // RtlShiftBlock chooses by it.
    L->valign = valign;
    if (blockAlign) rtl::RtlShiftBlock(text, L, fminf(rect.y0, rect.y1));
    if (L->record_extents) {
      for (int i = 0; i + 1 < L->extent_pairs; ++i) {
        float& upperBottom = L->extents[2 * i + 1];
        float& lowerTop = L->extents[2 * (i + 1)];
        // A gap between two lines is divided at its middle: a bottom at 91 and a top at 90.2 both
        // become 90.6, so the extents join.
        if (upperBottom > lowerTop) {
          const float middle = (upperBottom + lowerTop) / 2;
          upperBottom = lowerTop = middle;
        }
      }
    }
  }
  fz_catch(ctx) {
    // The layout outlives the error, so it gets its alignment back and the selections still open
    // are released.
    L->valign = valign;
    rtl::RtlReleaseStyles(ctx, L);
    fz_drop_text(ctx, text);
    fz_rethrow(ctx);
  }
  return text;
}

// Releases what the layout holds. The run, glyph and extent counts are reset here and not in
// layout_rich_text, so a layout must be released before it serves again.
void rich_layout_release(fz_context* ctx, VRichLayout* L) {
  namespace rtl = rich_text_layout_detail;
  if (!L) return;
  fz_drop_xml(ctx, L->xml);
  L->xml = nullptr;
  appearance_font_list_clear(ctx, &L->fonts);
  // These are boxes the layout allocated itself; entries of the shared table are not in this
  // cache. The loop needs the count, so it is cleared further down.
  for (int i = 0; i < L->extent_cache_count; ++i) fz_free(ctx, L->extent_cache[i].boxes);
  fz_free(ctx, L->extent_cache);
  L->extent_cache = nullptr;
  // The open selections lie inside the blocks, so they are released before the blocks are freed.
  rtl::RtlReleaseStyles(ctx, L);
  for (VFontSelection*& block : L->styles) {
    fz_free(ctx, block);
    block = nullptr;
  }
  L->extent_cache_count = L->extent_cache_capacity = 0;
  glyph_array_free(ctx, &L->pending);
  glyph_array_free(ctx, &L->line);
  fz_free(ctx, L->extents);
  L->extents = nullptr;
  L->extent_pairs = L->extent_capacity = 0;
  fz_free(ctx, L->runs);
  L->runs = nullptr;
  L->run_count = L->run_capacity = 0;
  L->glyph_total = 0;
}

// Gives nullptr for absent markup and for markup that does not parse, since the parser's error
// ends here. Failing to allocate the buffer still throws.
fz_xml* parse_rich_text_markup(fz_context* ctx, const char* markup, size_t bytes) {
  if (!markup) return nullptr;
  fz_buffer* buf = fz_new_buffer_from_copied_data(ctx, reinterpret_cast<const unsigned char*>(markup), bytes);
  fz_xml* xml = nullptr;
  // White space is preserved, as blanks between spans are part of the text.
  fz_try(ctx) xml = fz_parse_xml(ctx, buf, 1);
  fz_always(ctx) fz_drop_buffer(ctx, buf);
  fz_catch(ctx) xml = nullptr;
  return xml;
}

fz_xml* rich_text_from_plain(fz_context* ctx, const char* text, size_t bytes) {
  // The two tags take 13 bytes, so text without characters to escape fits without growing the
  // buffer.
  fz_buffer* buf = fz_new_buffer(ctx, bytes + 16);
  fz_xml* xml = nullptr;
  fz_try(ctx) {
    fz_append_string(ctx, buf, "<body>");
    for (size_t i = 0; i < bytes && text[i]; ++i) {
      // The three markup characters are escaped, so "a<b" is laid out as written and opens no tag.
      // Unlike in parse_rich_text_markup, errors reach the caller.
      const char c = text[i];
      if (c == '<')
        fz_append_string(ctx, buf, "&lt;");
      else if (c == '&')
        fz_append_string(ctx, buf, "&amp;");
      else if (c == '>')
        fz_append_string(ctx, buf, "&gt;");
      else
        fz_append_byte(ctx, buf, c);
    }
    fz_append_string(ctx, buf, "</body>");
    xml = fz_parse_xml(ctx, buf, 1);
  }
  fz_always(ctx) fz_drop_buffer(ctx, buf);
  fz_catch(ctx) fz_rethrow(ctx);
  return xml;
}

// Draws each colour run as a text of its own, followed by its decoration bars. cs and color serve
// the runs that did not bring their own colour.
void rich_layout_fill_text(fz_context* ctx, fz_device* dev, const VRichLayout* L, fz_text* text, fz_matrix ctm,
                           fz_colorspace* cs, const float* color, float alpha) {
  namespace rtl = rich_text_layout_detail;
  if (!text || !text->head) return;
  // One run in the caller's colour and without bars needs no splitting.
  if (L->run_count <= 1 && (L->run_count == 0 || (!L->runs[0].own && !L->runs[0].decoration))) {
    fz_fill_text(ctx, dev, text, ctm, cs, color, alpha, fz_default_color_params);
    return;
  }
  fz_text* part = nullptr;
  // part changes inside the try and is read in the catch, so the jump must not bring back an old
  // value.
  fz_var(part);
  fz_try(ctx) {
    fz_text_span* span = text->head;
    int index = 0;
    // Counts items over all spans, in step with glyph_total in RtlEmit; a run covers the ordinals
    // from its first up to the next run's first.
    int ordinal = 0;
    for (int r = 0; r < L->run_count; ++r) {
      const VRichColourRun& run = L->runs[r];
      const int last = r + 1 < L->run_count ? L->runs[r + 1].first : INT32_MAX;
      fz_colorspace* runCs = run.own ? colorspace_for_component_count(ctx, run.count) : cs;
      const float* runColor = run.own ? run.color : color;
      part = fz_new_text(ctx);
      float decoX0 = 0, decoX1 = 0, decoY = 0, decoSize = 0;
      bool decoOpen = false;
      while (span && ordinal < last) {
        // Spans and runs end at different places, so span and index carry on across runs.
        if (index >= span->len) {
          span = span->next;
          index = 0;
          continue;
        }
        const fz_text_item& it = span->items[index];
        fz_matrix trm = span->trm;
        trm.e = it.x;
        trm.f = it.y;
        fz_show_glyph(ctx, part, span->font, trm, it.gid, it.ucs, span->wmode, span->bidi_level,
                      fz_bidi_direction(span->markup_dir), fz_text_language(span->language));
        if (run.decoration) {
          // The font size comes from the matrix: a scale of 12 gives sqrt(144) = 12, and a
          // rotation does not change it.
          const float size = sqrtf(fabsf(span->trm.a * span->trm.d - span->trm.b * span->trm.c));
          const float x1 = it.x + (it.gid >= 0 ? fz_advance_glyph(ctx, span->font, it.gid, 0) * size : 0);
          // A different baseline means a new line, so the open bar is drawn and another begins.
          if (decoOpen && fabsf(it.y - decoY) > 0.01f) {
            rtl::RtlFillDecoration(ctx, dev, ctm, runCs, runColor, alpha, run.decoration, decoX0, decoX1, decoY,
                                   decoSize);
            decoOpen = false;
          }
          if (!decoOpen) {
            decoX0 = it.x;
            decoY = it.y;
            decoSize = size;
            decoOpen = true;
            decoX1 = x1;
          }
          // The maximum keeps the bar's end when a glyph ends further left than the one before it.
          decoX1 = fmaxf(decoX1, x1);
        }
        ++index;
        ++ordinal;
      }
      if (part->head) fz_fill_text(ctx, dev, part, ctm, runCs, runColor, alpha, fz_default_color_params);
      // The bar of the run's last line is still open when the loop ends.
      if (decoOpen)
        rtl::RtlFillDecoration(ctx, dev, ctm, runCs, runColor, alpha, run.decoration, decoX0, decoX1, decoY, decoSize);
      fz_drop_text(ctx, part);
      // Cleared so that the catch does not drop it again when the next fz_new_text throws.
      part = nullptr;
    }
  }
  fz_catch(ctx) {
    fz_drop_text(ctx, part);
    fz_rethrow(ctx);
  }
}
