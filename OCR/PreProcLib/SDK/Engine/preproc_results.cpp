/*
 * Turns the engine's result records into an array of PreProcCharacter and decides which characters
 * are raised or lowered script. ConvertResults drives it: it repairs word breaks and punctuation
 * in the records, copies the usable ones out, gives each a provisional ScriptMark from its place
 * against the row lines, then has the marks judged line by line. The repairs must precede the
 * copy, which reads text, word_end and blanks from the records. Verification needs the finished
 * array, since it compares a mark with its line and word; its verdict goes into Style, while
 * ScriptMark keeps the first guess.
 */
#include "Engine/preproc_results.h"

#include <stdlib.h>
#include <string.h>
#include <wctype.h>

#include <algorithm>
#include <cmath>
#include <new>

#include "Engine/preproc_instance.h"
#include "ccutil/result_buffer.h"

// Only length ends the input, so a zero byte inside it becomes a unit of value 0. When -1 is
// returned, the units written before the overflow remain in output.
int32_t PreProc_Utf8ToUtf16(const char* text, int32_t length, uint16_t* output) {
  constexpr int32_t kLimit = 80;
  if (!text || !output || length <= 0) return 0;
  const auto* s = reinterpret_cast<const uint8_t*>(text);
  int32_t units = 0;
  int32_t i = 0;
  while (i < length) {
    uint32_t c = s[i];
    int32_t extra;
    uint32_t minimum;
    if (c < 0x80) {
      extra = 0;
      minimum = 0;
    } else if ((c & 0xE0) == 0xC0) {
      extra = 1;
      c &= 0x1F;
      minimum = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2;
      c &= 0x0F;
      minimum = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
      extra = 3;
      c &= 0x07;
      minimum = 0x10000;
    } else {
      ++i;  // stray continuation or invalid lead byte
      continue;
    }
    bool ok = i + extra < length;
    for (int32_t k = 1; ok && k <= extra; ++k) {
      if ((s[i + k] & 0xC0) != 0x80)
        ok = false;
      else
        c = (c << 6) | (s[i + k] & 0x3F);
    }
    if (!ok) {
      ++i;  // resynchronise on the next byte
      continue;
    }
    // The whole sequence is consumed before its value is judged, so C0 80 is dropped as one item:
    // it decodes to 0, below the two-byte minimum of 0x80.
    i += extra + 1;
    if (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) continue;  // overlong or not a character
    if (c >= 0x10000) {
      if (units + 2 > kLimit) return -1;
      // U+1F600 leaves 0xF600 here; the upper ten bits give 0xD83D and the lower ten 0xDE00.
      c -= 0x10000;
      output[units++] = static_cast<uint16_t>(0xD800 + (c >> 10));
      output[units++] = static_cast<uint16_t>(0xDC00 + (c & 0x3FF));
    } else {
      if (units + 1 > kLimit) return -1;
      output[units++] = static_cast<uint16_t>(c);
    }
  }
  return units;
}

namespace {

bool one_of(uint16_t code, const char16_t* set) {
  for (; *set; ++set)
    if (code == *set) return true;
  return false;
}

// The size tests shared by both marks.
bool small_enough(const PreProcCharacter* c, float xh, float class_factor) {
  float h = float(c->Bottom - c->Top);
  float w = float(c->Right - c->Left);
  // With an x-height of 20 and a factor of 1.2, a letter or digit must stay below 24 both ways,
  // another sign below 20, and an underscore or hyphen below 10.
  if (c->IsAlpha || c->IsDigit || c->IsUpper) return h < class_factor * xh && w < class_factor * xh;
  if (c->Code != u'_' && c->Code != u'-' && h < xh && w < xh) return true;
  return h < 0.5f * xh && w < 0.5f * xh;
}

}  // namespace

// A script bit already in Style decides the answer without measuring, so a caller who wants the
// geometry tested must clear both bits first, as verify_line does. Y grows downwards: a smaller
// top is higher on the page.
int32_t PreProc_MarkSubSuperscript(const PreProcCharacter* c, bool strict) {
  if (!c) return 0;
  if (c->Style & kPreProcStyleLowered) return kPreProcMarkLowered;
  if (c->Style & kPreProcStyleRaised) return 0;
  float base = float(c->RowBase);
  float xh = c->XHeight;
  float asc = c->Ascender;
  float desc = c->Descender;
  if (xh <= 0.0f) return 0;  // no row lines to measure against
  float top = float(c->Top);
  float bottom = float(c->Bottom);
  // These signs normally sit this low, so their place proves nothing. They get their bit in
  // confirm, from the character that follows; the same goes for the high signs below.
  if (!one_of(c->Code, u",.;")) {
    bool lowered = top <= base && top > base - 0.5f * xh && bottom > base - 0.25f * desc;
    if (strict) lowered = lowered && top > base - 0.5f * xh && bottom > base - 0.9f * desc;
    if (lowered && small_enough(c, xh, 1.1f)) return kPreProcMarkLowered;
  }
  if (!one_of(c->Code, u"\u00B0\"'`")) {
    // With base 100, x-height 20 and ascender 8, the bottom must lie between 72 and 91 and the top
    // be less than 78; strict lowers the last two to 88 and 72.8.
    bool raised = bottom > base - xh - asc && bottom < base - 0.45f * xh && top < base - xh - 0.25f * asc;
    if (strict) raised = raised && bottom < base - 0.6f * xh && top < base - xh - 0.9f * asc;
    if (raised && small_enough(c, xh, 1.2f)) return kPreProcMarkRaised;
  }
  return 0;
}

bool PreProc_IsAdjacentConsistent(const PreProcCharacter* c, const PreProcCharacter* n) {
  if (!c || !n) return true;
  float ch = float(c->Bottom - c->Top);
  float nh = float(n->Bottom - n->Top);
  float shrink = nh / 7.0f;
  // c lies within n's height with a seventh to spare at both ends. For n from 60 to 102 with row
  // base 100, c must keep between 66 and 96 with its centre above 80. A c from 68 to 84 has height
  // 16, between a third (14) and half (21) of n, so it passes only as a letter or digit.
  if (float(c->Top) >= float(n->Top) + shrink && float(c->Bottom) <= float(n->Bottom) - shrink) {
    float centre = 0.5f * float(c->Top + c->Bottom);
    float mid = 0.5f * float(n->Top + n->RowBase);
    if (centre >= mid) return false;
    if (ch < nh / 3.0f) return true;
    if (ch >= nh / 2.0f) return false;
    return c->IsAlpha || c->IsDigit;
  }
  float base = float(c->RowBase);
  float xh = c->XHeight;
  if (c->Style & kPreProcStyleRaised) {
    // A raised character keeps clear of the base line, rises past the
    // x-height line and stays smaller than its neighbour.
    if (float(c->Bottom) > base - xh / 3.0f) return false;
    if (float(c->Top) > base - xh - c->Ascender / 2.0f) return false;
    if (ch >= 0.67f * nh) return false;
  } else if (c->Style & kPreProcStyleLowered) {
    if (float(c->Bottom) < base + c->Descender / 5.0f) return false;
    if (float(c->Top) < base - xh + xh / 3.0f) return false;
    if (ch >= 0.67f * nh) return false;
  }
  return true;
}

namespace {

// Sets the bit on character i and carries it back over the signs just before it that the position
// test leaves out, such as a quote before a raised letter. The walk ends at the first one of
// another kind, size or place, and measures all of them by the row lines of character i.
void confirm(PreProcCharacter* chars, int32_t first, int32_t i, int32_t mark) {
  PreProcCharacter* c = &chars[i];
  float xh = c->XHeight;
  float base = float(c->RowBase);
  if (mark == kPreProcMarkRaised) {
    c->Style |= kPreProcStyleRaised;
    for (int32_t k = i - 1; k >= first; --k) {
      PreProcCharacter* p = &chars[k];
      if (!one_of(p->Code, u"\u00B0\"'`")) break;
      if (!(float(p->Bottom) < base - 0.5f * xh && float(p->Bottom - p->Top) < 1.1f * xh &&
            float(p->Right - p->Left) < 1.1f * xh))
        break;
      p->Style |= kPreProcStyleRaised;
    }
  } else {
    c->Style |= kPreProcStyleLowered;
    for (int32_t k = i - 1; k >= first; --k) {
      PreProcCharacter* p = &chars[k];
      if (!one_of(p->Code, u",.;")) break;
      if (!(float(p->Top) > base - 0.5f * xh && float(p->Bottom - p->Top) < 1.1f * xh &&
            float(p->Right - p->Left) < 1.1f * xh))
        break;
      p->Style |= kPreProcStyleLowered;
    }
  }
}

constexpr int32_t kConfirmed = kPreProcStyleRaised | kPreProcStyleLowered;

// Sizes first decide which marks are confirmed, then each word is checked as a whole. The second
// pass needs the first finished, since it reads the Style bits of neighbours on both sides.
void verify_line(PreProcCharacter* chars, int32_t first, int32_t end) {
  // Reference heights of the line's unmarked characters: those in the
  // x-height band, tall ones, and the others, each at least half an x-height.
  float small_min = -1.0f, other_min = -1.0f;
  for (int32_t i = first; i < end; ++i) {
    const PreProcCharacter& c = chars[i];
    if (c.ScriptMark) continue;
    float h = float(c.Bottom - c.Top);
    float xh = c.XHeight;
    if (xh <= 0.0f || h < 0.5f * xh) continue;
    bool in_band = float(c.Top) >= float(c.RowBase) - 1.2f * xh && h <= 1.2f * xh + c.Descender;
    float& slot = in_band ? small_min : other_min;
    if (slot < 0.0f || h < slot) slot = h;
  }
  if (small_min < 0.0f && other_min < 0.0f) return;  // nothing to measure against
  // Heights from the x-height band take precedence. A smallest one of 20 gives limits of 18 and
  // 14.4: a mark 14 high is confirmed at once, one 16 high needs the strict test, and one 19 high
  // is passed over.
  float first_limit = small_min >= 0.0f ? 0.9f * small_min : 0.7f * other_min;
  float sure_limit = 0.8f * first_limit;
  for (int32_t i = first; i < end; ++i) {
    PreProcCharacter& c = chars[i];
    if (c.ScriptMark != kPreProcMarkRaised && c.ScriptMark != kPreProcMarkLowered) continue;
    float h = float(c.Bottom - c.Top);
    if (h > first_limit) continue;
    // Clearly small: confirmed; near the limit only when the strict test agrees.
    if (h <= sure_limit) {
      confirm(chars, first, i, c.ScriptMark);
    } else {
      PreProcCharacter probe = c;
      // With a script bit left in, PreProc_MarkSubSuperscript would answer from Style instead of
      // measuring. The probe is a copy, so the real record stays untouched.
      probe.Style &= ~kConfirmed;
      if (PreProc_MarkSubSuperscript(&probe, true) == c.ScriptMark) confirm(chars, first, i, c.ScriptMark);
    }
  }
  // Words: all confirmed means a whole word in small type, not a script.
  int32_t word = first;
  for (int32_t i = first; i < end; ++i) {
    if (!(chars[i].Position & kPreProcEndOfWord) && i + 1 < end) continue;
    bool all = true;
    for (int32_t k = word; k <= i; ++k) all = all && (chars[k].Style & kConfirmed);
    if (all) {
      for (int32_t k = word; k <= i; ++k) chars[k].Style &= ~kConfirmed;
    } else {
      for (int32_t k = word; k <= i; ++k) {
        // Only neighbours without a script bit are consulted. A bit cleared here counts at once:
        // the next character then has an unmarked left neighbour and is tested against it.
        if (!(chars[k].Style & kConfirmed)) continue;
        bool keep = true;
        if (k > word && !(chars[k - 1].Style & kConfirmed))
          keep = keep && PreProc_IsAdjacentConsistent(&chars[k], &chars[k - 1]);
        if (k < i && !(chars[k + 1].Style & kConfirmed))
          keep = keep && PreProc_IsAdjacentConsistent(&chars[k], &chars[k + 1]);
        if (!keep) chars[k].Style &= ~kConfirmed;
      }
    }
    word = i + 1;
  }
}

}  // namespace

int32_t PreProc_VerifyScriptMarks(PreProcCharacter* characters, int32_t count) {
  if (!characters || count <= 0) return 1;
  int32_t first = 0;
  for (int32_t i = 0; i < count; ++i) {
    // The last character closes its line even without the end-of-line bit, so no tail goes
    // unchecked.
    if ((characters[i].Position & kPreProcEndOfLine) || i + 1 == count) {
      verify_line(characters, first, i + 1);
      first = i + 1;
    }
  }
  return 1;
}

namespace {

int16_t height_of(const OCR_CHAR_RECORD& r) { return int16_t(r.bottom - r.top); }
int16_t width_of(const OCR_CHAR_RECORD& r) { return int16_t(r.right - r.left); }

bool text_is(const OCR_CHAR_RECORD& r, const char* text) {
  return strncmp(r.text, text, kResultTextSize) == 0;
}

void set_text(OCR_CHAR_RECORD& r, const char* text) {
  memset(r.text, 0, sizeof r.text);
  strncpy(r.text, text, sizeof r.text - 1);
}

// True only for a text of exactly one byte. The empty text must be turned away first, because
// strchr asked for a zero byte finds the terminator of set.
bool text_in(const OCR_CHAR_RECORD& r, const char* set) {
  if (!r.text[0] || r.text[1]) return false;
  return strchr(set, r.text[0]) != nullptr;
}

// A base line of 0 counts as not known. A sign 8 high must end more than 10 pixels above the base
// line (8 * 2 - 6).
bool floats_above_base(const OCR_CHAR_RECORD& r) {
  return r.baseline_deskewed != 0 && height_of(r) * 2 - 6 < r.baseline_deskewed - r.bottom;
}

bool ends_line(const OCR_CHAR_RECORD& r) { return (r.flags & kResultLineEnd) != 0; }

// A break is stored on both sides of the gap, and the two must agree: they later become Position
// and LeadingSpaces of different characters.
void add_break(OCR_CHAR_RECORD& cur, OCR_CHAR_RECORD& next) {
  cur.word_end = 1;
  next.blanks = 1;
}

void remove_break(OCR_CHAR_RECORD& cur, OCR_CHAR_RECORD& next) {
  cur.word_end = 0;
  next.blanks = 0;
}

// Lines are runs of records ending with the end-of-line bit.
template <typename F>
void for_each_line(OCR_CHAR_RECORD* records, int32_t count, F f) {
  int32_t first = 0;
  for (int32_t i = 0; i < count; ++i) {
    if (ends_line(records[i]) || i + 1 == count) {
      f(first, i + 1);
      first = i + 1;
    }
  }
}

float line_average_size(const OCR_CHAR_RECORD* records, int32_t first, int32_t end) {
  double sum = 0.0;
  for (int32_t i = first; i < end; ++i) sum += std::max(width_of(records[i]), height_of(records[i]));
  return end > first ? float(sum / (end - first)) : 0.0f;
}

// Korean: words are marked from the gaps, when the line shows a pattern.
void korean_breaks(OCR_CHAR_RECORD* records, int32_t first, int32_t end) {
  float average = line_average_size(records, first, end);
  if (average <= 0.0f) return;
  float limit = 0.6f * average;
  int32_t samples = 0;
  double gap_sum = 0.0;
  int32_t full_cells = 0;
  for (int32_t i = first; i < end; ++i) {
    const OCR_CHAR_RECORD& r = records[i];
    if (height_of(r) > 0.8f * average && width_of(r) * 4 >= height_of(r) * 3) ++full_cells;
    if (i + 1 < end) {
      int32_t gap = records[i + 1].left - r.right;
      if (gap > 0) {
        gap_sum += gap;
        ++samples;
      }
    }
  }
  // At an average size of 30 the limit is 18, so seven or more positive gaps must have a mean
  // below 6, unless three box-like characters settle it. Without a pattern the line keeps the
  // breaks it came with.
  bool pattern = (samples >= 7 && (gap_sum / samples) * 3 < limit) || full_cells >= 3;
  if (!pattern) return;
  for (int32_t i = first; i + 1 < end; ++i) {
    int32_t gap = records[i + 1].left - records[i].right;
    if (gap >= limit) {
      records[i].word_end = 1;
      // A gap of 40 at limit 18 gives 2 blanks; 255 is the most the byte can hold.
      records[i + 1].blanks = static_cast<uint8_t>(std::min(255.0f, std::floor(float(gap) / limit)));
    }
  }
}

void wide_script_joins(OCR_CHAR_RECORD* records, int32_t first, int32_t end) {
  float average = line_average_size(records, first, end);
  for (int32_t i = first; i + 1 < end; ++i) {
    int32_t gap = records[i + 1].left - records[i].right;
    if (records[i].word_end && gap < average / 4.0f) remove_break(records[i], records[i + 1]);
  }
}

bool is_ascii_digit(const OCR_CHAR_RECORD& r) { return text_in(r, "0123456789"); }

// Called from left to right within a line, so a sign replaced in next is seen with its new text
// when it becomes cur.
void repair_pair(OCR_CHAR_RECORD& cur, OCR_CHAR_RECORD& next, int32_t image_type, int32_t resolution) {
  int32_t h = height_of(cur), nh = height_of(next), nw = width_of(next);
  int32_t gap = next.left - cur.right;
  // Pairs the engine tends to run together.
  float threshold = 0.0f;
  bool pair = true;
  if ((text_is(cur, "f") && text_in(next, "ytac")) || (text_is(cur, "r") && text_is(next, "t")))
    threshold = h / 6.0f - 1.0f;
  else if (text_in(cur, "eor") && text_is(next, "j"))
    threshold = nh / 6.0f;
  else
    pair = false;
  if (pair) {
    // For f before t at height 30 the threshold is 4, or 5.3 when next has a word_tag; a gap of 5
    // makes a break only in the first case.
    if (next.word_tag) threshold *= 4.0f / 3.0f;
    if (gap >= threshold) add_break(cur, next);
  }
  // Breaks before digits that are only kerning.
  bool digit_case = is_ascii_digit(next) ||
                    (image_type == 1 && (text_is(next, "-") || text_is(next, "/") || text_is(cur, "1")));
  if (cur.word_end && digit_case && !text_is(cur, "f")) {
    // o is the gap from which a break is normally kept. With cur 30 high it is 10 after a digit, 6
    // between A and a digit equally high, and 8.3 between B and a digit 20 high.
    float o;
    bool ascii = cur.text[0] && !(static_cast<uint8_t>(cur.text[0]) & 0x80);
    if (!ascii)
      o = h / 3.0f;
    else if (text_in(cur, "VWvwA") && nh >= 0.85f * h)
      o = (nh + h) / 10.0f;
    else if (!is_ascii_digit(cur) && nh < 0.9f * h)
      o = (nh + h) / 6.0f;
    else
      o = h / 3.0f;
    // After a 1 the gap must reach 0.4 of its height, unless a raised mark follows. Below o the
    // break goes when the gap is at most two thirds of o; in between it survives only where the
    // italic bit changes.
    if (gap >= o) {
      // A smaller digit raised well above the "1" is a note mark starting
      // the next word, not the next figure of one number.
      const bool raised_mark = is_ascii_digit(next) && nh < 0.75f * h && 4 * (cur.bottom - next.bottom) >= h;
      if (text_is(cur, "1") && gap < 0.4f * h && !raised_mark) remove_break(cur, next);
    } else if (gap <= 2.0f * o / 3.0f || ((cur.flags & 2) == (next.flags & 2))) {
      remove_break(cur, next);
    }
  }
  // Punctuation by its place against the base line.
  int32_t base = next.baseline_deskewed;
  if (base == 0) return;
  if (text_is(next, "_") && floats_above_base(next)) {
    set_text(next, "-");
  } else if (text_is(next, ".") && floats_above_base(next) && nh >= 2 && nw >= 3 * nh) {
    set_text(next, "-");
  } else if ((text_is(next, "-") || text_is(next, "_")) && nh > 2 && nw <= 1.1f * nh) {
    // The condition holds when the sign ends below the base line. At 10 high it becomes a full
    // stop if 6 wide (10 < 12) and a comma if 4 wide.
    if (base - next.top < nh) set_text(next, nh < 2 * nw ? "." : ",");
  } else if (text_is(next, "-") && nw > 3 * nh && next.top <= base && next.bottom + 1 >= base) {
    set_text(next, "_");
  } else if (text_in(next, "1l|I()i") && nh > 2) {
    float smaller = std::min(float(nh), nw * 0.6f);
    // Only small, nearly square shapes pass: 10 high and 8 wide does (4.8 >= 2), 6 wide does not
    // (3.6 < 4). Point size 12 at resolution 300 puts the height limit at 16.7 pixels.
    if (smaller >= std::abs(nh - nw) && nh < next.point_size * resolution / 216.0f)
      set_text(next, nh < 2 * nw ? "." : ",");
  }
}

// strnlen keeps a field without terminator from being overrun. The array must hold the decoder's
// full 80 units, since the decoder is not told its size. Text that yields nothing gives 0.
uint16_t first_unit(const char* text, int32_t size) {
  uint16_t units[80];
  int32_t n = PreProc_Utf8ToUtf16(text, int32_t(strnlen(text, size_t(size))), units);
  return n > 0 ? units[0] : 0;
}

}  // namespace

// The caller owns the returned array and releases it with free. Having no characters to return is
// also success, with a null array and count 0. The repairs change the engine's buffer, so a second
// call on it starts from the repaired records.
int32_t PreProcInstance::ConvertResults(PreProcCharacter** output, int32_t* count, uint8_t filter,
                                        int32_t minimum_confidence, int32_t x_offset, int32_t y_offset) {
  if (!output || !count) return -13;
  *output = nullptr;
  *count = 0;
  OCR_RESULT_HEADER* header = instance ? resbuf_header(instance) : nullptr;
  if (!header || header->count <= 0) return 1;
  // The header's count is held to what the buffer can contain, so the loops stay inside it.
  int32_t total = std::min<int32_t>(header->count, (instance->result_buffer_size - kResultHeaderSize) / kResultRecordSize);
  if (total <= 0) return 1;
  auto* records = reinterpret_cast<OCR_CHAR_RECORD*>(instance->result_buffer + kResultHeaderSize);

  // Zeroing matters, because unused AltCode entries are not written below. There is room for every
  // record, so n cannot run past the end.
  auto* chars = static_cast<PreProcCharacter*>(calloc(size_t(total), sizeof(PreProcCharacter)));
  if (!chars) return ENGINE_NO_MEMORY;

  // repair_pair corrects only the second record of a pair, so the very first one is tested here.
  if (text_is(records[0], "_") && floats_above_base(records[0])) set_text(records[0], "-");
  if (instance->script_class == 3)
    for_each_line(records, total, [&](int32_t a, int32_t b) { korean_breaks(records, a, b); });
  if (instance->wide_script)
    for_each_line(records, total, [&](int32_t a, int32_t b) { wide_script_joins(records, a, b); });
  int32_t resolution = instance->y_resolution > 0 ? instance->y_resolution : 300;
  for (int32_t i = 0; i + 1 < total; ++i)
    if (!ends_line(records[i])) repair_pair(records[i], records[i + 1], instance->recognition_image_type, resolution);

  int32_t n = 0;
  bool any_mark = false;
  for (int32_t i = 0; i < total; ++i) {
    const OCR_CHAR_RECORD& r = records[i];
    uint16_t code = first_unit(r.text, kResultTextSize);
    if (!code) continue;
    for (int32_t k = 0; k + 1 < substitution_length; k += 2) {
      if (substitutions[k] == code) {
        code = substitutions[k + 1];
        break;
      }
    }
    // Tested after the substitution, so a code mapped to a space is dropped too.
    if (code == u' ' || (r.left == -1 && r.right == -1)) continue;
    // A certainty of -4 becomes 80 and fails a minimum of 85.
    if (filter && int32_t(5.0f * r.certainty + 100.0f) < minimum_confidence) continue;
    PreProcCharacter& c = chars[n];
    c.Code = code;
    c.Confidence = r.confidence;
    c.Left = r.left + x_offset;
    c.Right = std::max<int32_t>(r.right, r.left + 1) + x_offset;
    c.Top = r.top + y_offset;
    c.Bottom = std::max<int32_t>(r.bottom, r.top + 1) + y_offset;
    c.Base = r.baseline_deskewed + y_offset;
    c.RowBase = r.baseline + y_offset;
    c.Position = (r.word_end ? kPreProcEndOfWord : 0) | ((r.flags & 0x40) ? kPreProcEndOfLine : 0) |
                 ((r.flags & 0x80) ? kPreProcEndOfParagraph : 0);
    c.LeadingSpaces = r.blanks;
    c.FontSize = r.point_size;
    c.Style = ((r.flags & 1) ? kPreProcStyleBold : 0) | ((r.flags & 2) ? kPreProcStyleItalic : 0) |
              ((r.flags & 4) ? kPreProcStyleUnderline : 0) | (r.serif ? kPreProcStyleSerif : kPreProcStyleNoSerif) |
              (r.word_tag == 0 ? kPreProcStyleUnmarkedWord : 0);
    c.TradeoffValue = instance->recognition_tradeoff != 0 ? r.permuter : 0;
    int32_t alternatives = 0;
    for (int32_t a = 0; a < 2; ++a) {
      uint16_t alt = first_unit(r.alt_text[a], kResultTextSize);
      if (alt && alt != u' ') c.AltCode[alternatives++] = alt;
    }
    c.EngineBytes[0] = r.rotated;
    c.EngineBytes[1] = r.blob_tag;
    c.AltConfidence[0] = r.alt_confidence[0];
    c.AltConfidence[1] = r.alt_confidence[1];
    c.JoinedLine = r.joined_line;
    c.BlockMeasure = r.block_measure;
    c.XHeight = r.x_height;
    c.XHeightFixed = r.x_height_fixed;
    c.Ascender = r.ascender;
    c.Descender = r.descender;
    c.IsAlpha = iswalpha(wint_t(code)) ? 1 : 0;
    c.IsDigit = iswdigit(wint_t(code)) ? 1 : 0;
    c.IsUpper = iswupper(wint_t(code)) ? 1 : 0;
    // Needs the box, row lines, Style and class flags set above. Style holds no script bit yet, so
    // the answer comes from measuring.
    c.ScriptMark = PreProc_MarkSubSuperscript(&c, false);
    if (c.ScriptMark) any_mark = true;
    ++n;
  }
  if (n == 0) {
    free(chars);
    return 1;
  }
  // The record with the closing flags may have been dropped, so the last character kept ends word,
  // line and paragraph in any case.
  chars[n - 1].Position |= kPreProcEndOfWord | kPreProcEndOfLine | kPreProcEndOfParagraph;
  if (any_mark) {
    int32_t verified = PreProc_VerifyScriptMarks(chars, n);
    if (verified != 1) {
      free(chars);
      return verified;
    }
  }
  *output = chars;
  *count = n;
  return 1;
}
