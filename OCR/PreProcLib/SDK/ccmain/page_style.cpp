/*
 * Decides bold and then italic for whole words and writes the result into flag bits 0x01 and 0x02
 * of their records. find_units first cuts the page into words and lines. In both passes the
 * characters vote, neighbour_step settles short and undecided words from longer ones nearby, and
 * line rules follow; bold also compares stroke widths over the page. The votes reach
 * neighbour_step through PAGE_UNITS::codes, while later steps read the flag bits, so the order of
 * the steps matters.
 */
#include "ccmain/page_style.h"

#include <math.h>
#include <stdlib.h>

#include <algorithm>
#include <new>

#include "Engine/sdk_instance.h"
#include "ccstruct/statistics.h"
#include "ccmain/page_records.h"
#include "ccutil/result_buffer.h"

namespace {
// Codes below 2 mean undecided, and yes() accepts only 4 and 5.
constexpr uint8_t kUndecided = 0;
constexpr uint8_t kNot = 2;
constexpr uint8_t kYes = 4;
// Being odd, this value on a short word also stops neighbour_decision from searching past it.
constexpr uint8_t kForcedNot = 255;

struct SPAN {
  int32_t first, last;  // record indexes
  int32_t length() const { return last - first + 1; }
};

// Words (runs ending with a word end) and lines (runs ending with a line
// end, counted in words) of the page's records.
struct PAGE_UNITS {
  SPAN* words = nullptr;
  int32_t word_count = 0;
  SPAN* lines = nullptr;  // first and last word of each line
  int32_t line_count = 0;
  uint8_t* codes = nullptr;
  // free accepts null, so a half-filled object can be dropped on an early return. Pass it by
  // reference: a copy would free the same blocks twice.
  ~PAGE_UNITS() {
    free(words);
    free(lines);
    free(codes);
  }
};

int32_t record_count(sdk_instance* instance) { return page_record_count(instance); }

int find_units(sdk_instance* instance, PAGE_UNITS* units) {
  const int32_t count = record_count(instance);
  int32_t words = 0;
  for (int32_t i = 0; i < count; ++i) words += resbuf_record(instance, i)->word_end == 1;
  // The tables hold twice the words the instance counted, and never fewer
  // than the buffer holds.
  size_t room = std::max<size_t>(static_cast<size_t>(instance->page_word_count) * 2, static_cast<size_t>(words));
  // No words leaves the tables null and word_count 0, which both passes test before going on.
  if (room == 0) return 1;
  units->words = static_cast<SPAN*>(malloc(room * sizeof(SPAN)));
  units->lines = static_cast<SPAN*>(malloc(room * sizeof(SPAN)));
  units->codes = static_cast<uint8_t*>(calloc(room, 1));
  if (!units->words || !units->lines || !units->codes) return 2;
  int32_t first = 0, line_first_word = 0;
  for (int32_t i = 0; i < count; ++i) {
    const OCR_CHAR_RECORD* r = resbuf_record(instance, i);
    // Records after the last word end belong to no word, and words after the last line end to no
    // line; the steps that work by line skip them.
    if (r->word_end != 1) continue;
    units->words[units->word_count++] = SPAN{first, i};
    first = i + 1;
    if (r->flags & kResultLineEnd) {
      units->lines[units->line_count++] = SPAN{line_first_word, units->word_count - 1};
      line_first_word = units->word_count;
    }
  }
  return 1;
}

int32_t record_size(const OCR_CHAR_RECORD* r) { return page_record_size(r); }
int32_t record_height(const OCR_CHAR_RECORD* r) { return r->bottom - r->top; }

struct STYLE_BIT {
  sdk_instance* instance;
  uint8_t bit;
  bool on(int32_t record) const { return (resbuf_record(instance, record)->flags & bit) != 0; }
  void set_word(const SPAN& word, bool value) const {
    for (int32_t i = word.first; i <= word.last; ++i) {
      OCR_CHAR_RECORD* r = resbuf_record(instance, i);
      r->flags = static_cast<uint8_t>(value ? (r->flags | bit) : (r->flags & ~bit));
    }
  }
  // The last record speaks for the word. After set_word they all agree; an undecided word may
  // still be mixed.
  bool word_on(const SPAN& word) const { return on(word.last); }
};

double mean_stroke(sdk_instance* instance, const SPAN& word) {
  double sum = 0;
  for (int32_t i = word.first; i <= word.last; ++i) sum += resbuf_record(instance, i)->stroke_width;
  return sum / word.length();
}

// Only words of four or more records may decide for others.
bool decided(const PAGE_UNITS& u, int32_t w) { return u.codes[w] >= 2 && u.words[w].length() > 3; }

// The decision of the nearest decided word in one direction, or 0; a weak
// word with an odd code ends the search.
uint8_t neighbour_decision(const PAGE_UNITS& u, int32_t w, int32_t step) {
  for (int32_t k = w + step; k >= 0 && k < u.word_count; k += step) {
    if (decided(u, k)) return u.codes[k];
    if (u.codes[k] & 1) return 0;
  }
  return 0;
}

bool yes(uint8_t code) { return code == 4 || code == 5; }

void neighbour_step(const PAGE_UNITS& u, const STYLE_BIT& style) {
  for (int32_t w = 0; w < u.word_count; ++w) {
    // A short word is looked at again even after a clear vote: two letters voted not bold between
    // two long bold words become bold.
    if (!(u.words[w].length() <= 3 || u.codes[w] < 2)) continue;
    uint8_t right = neighbour_decision(u, w, 1), left = neighbour_decision(u, w, -1);
    // One side is enough when the other gives no answer; two answers must agree on yes or no.
    if (right && (!left || yes(left) == yes(right))) {
      u.codes[w] = right;
    } else if (left && !right) {
      u.codes[w] = left;
    } else if (u.codes[w] < 2 && u.words[w].length() >= 2) {
      // Neighbours disagree or are both missing. An undecided word of two or more records becomes
      // not styled, while a single record keeps its flag.
      u.codes[w] = kForcedNot;
    }
    if (u.codes[w] >= 2) style.set_word(u.words[w], yes(u.codes[w]));
  }
}

// Bold or italic words of a line among the two neighbours on each side.
int32_t styled_neighbours(const bool* styled, int32_t first, int32_t last, int32_t w) {
  int32_t n = 0;
  for (int32_t k = w - 2; k <= w + 2; ++k)
    if (k != w && k >= first && k <= last && styled[k]) ++n;
  return n;
}

void bold_word_vote(sdk_instance* instance, PAGE_UNITS& u, const STYLE_BIT& bold) {
  for (int32_t w = 0; w < u.word_count; ++w) {
    const SPAN& word = u.words[w];
    int32_t g = 0;
    double stroke_sum = 0, weight = 0;
    for (int32_t i = word.first; i <= word.last; ++i) {
      const OCR_CHAR_RECORD* r = resbuf_record(instance, i);
      // Exactly measured strokes weigh double in the mean, and only they may vote.
      double scale = r->stroke_exact ? 2.0 : 1.0;
      stroke_sum += scale * r->stroke_width;
      weight += scale;
      if (!r->stroke_exact) continue;
      // Characters small for their point size do not vote: point size 12 at resolution 300 asks
      // for at least 12 * 300 / 216 = 16.7.
      if (record_size(r) < static_cast<double>(r->point_size) * instance->resolution / 216.0) continue;
      g += bold.on(i) ? 1 : -1;
    }
    double R = resbuf_record(instance, word.last)->reference_height;
    double ratio = R != 0 ? stroke_sum / weight / R : 0.0;
    uint8_t code;
    if (g >= 1) {
      code = kYes;
    } else if (g == 0) {
      // The quotient is cut to a whole number and must reach 4. On a tied vote that means a ratio
      // of about 0.2; ratio 0.19 gives 3, then 400, and stays undecided for neighbour_step.
      code = static_cast<int32_t>(ratio / 0.05) * 100 + 100 < 499 ? kUndecided : kYes;
    } else {
      // After a vote against bold the divisor is 0.045, so 0.19 gives 4, then 500, and the stroke
      // width overrules the vote.
      code = static_cast<int32_t>(ratio / 0.045 + 0.01) * 100 + 100 < 499 ? kNot : kYes;
    }
    u.codes[w] = code;
    if (code != kUndecided) bold.set_word(word, code == kYes);
  }
}

void bold_line_step(sdk_instance* instance, const PAGE_UNITS& u, const STYLE_BIT& bold) {
  for (int32_t l = 0; l < u.line_count; ++l) {
    const SPAN& line = u.lines[l];
    int32_t b = 0, n = 0, hb = 0, hn = 0;
    double sb = 0, sn = 0;
    for (int32_t i = u.words[line.first].first; i <= u.words[line.last].last; ++i) {
      const OCR_CHAR_RECORD* r = resbuf_record(instance, i);
      if (bold.on(i)) {
        ++b;
        sb += r->stroke_width;
        hb = std::max(hb, record_height(r));
      } else {
        ++n;
        sn += r->stroke_width;
        hn = std::max(hn, record_height(r));
      }
    }
    // With only one style in the line there is no second mean to compare with.
    if (b == 0 || n == 0) continue;
    const double Mb = sb / b, Mn = sn / n, w = (hb + hn) / 2.0;
    const bool similar_heights = abs(hb - hn) <= 0.1 * w;
    // The tolerance grows with large type if both styles are about equally high: heights 46 and 44
    // give w = 45 and T = 15 * 0.4 / 15 + 0.5 = 0.9.
    const double T = (w > 30 && similar_heights) ? (w - 30) * 0.4 / 15 + 0.5 : 0.5;
    for (int32_t k = line.first; k <= line.last; ++k) {
      const SPAN& word = u.words[k];
      const double m = mean_stroke(instance, word);
      const bool is_bold = bold.word_on(word);
      // The larger side draws words over when their stroke is close to its mean. 30 plain against
      // 10 bold records passes, since 30 >= 15, so only bold words can change. The means were
      // taken before the loop, so earlier changes do not shift them.
      if (n >= 1.5 * b) {
        if (is_bold && fabs(m - Mn) < T) bold.set_word(word, false);
      } else if (b >= 1.5 * n) {
        // Lines under 40 records get by with a smaller lead: 20 plain against 16 bold is short of
        // 24 but passes 17.6.
        if (!is_bold && fabs(m - Mb) < T) bold.set_word(word, true);
      } else if (b + n < 40 && similar_heights) {
        if (n >= 1.1 * b && is_bold && fabs(m - Mn) < T) bold.set_word(word, false);
        if (b >= 1.1 * n && !is_bold && fabs(m - Mb) < T) bold.set_word(word, true);
      }
    }
  }
}

int bold_page_step(sdk_instance* instance, const PAGE_UNITS& u, const STYLE_BIT& bold) {
  if (u.line_count < 2) return 1;
  const int32_t count = record_count(instance);
  int32_t B = 0, N = 0, hb = 0, hn = 0, largest = 0;
  double sb = 0, sn = 0;
  for (int32_t i = 0; i < count; ++i) {
    const OCR_CHAR_RECORD* r = resbuf_record(instance, i);
    largest = std::max(largest, record_size(r));
    if (bold.on(i)) {
      ++B;
      sb += r->stroke_width;
      hb = std::max(hb, record_height(r));
    } else {
      ++N;
      sn += r->stroke_width;
      hn = std::max(hn, record_height(r));
    }
  }
  if (B == 0 || N == 0) return 1;
  // One style must outnumber the other at least two to one: 50 against 30 ends here because 50 <
  // 60.
  if (B != N && std::max(B, N) < 2 * std::min(B, N)) return 1;
  HISTOGRAM sizes;
  int status = sizes.init(0, largest + 1);
  if (status != 1) return status;
  for (int32_t i = 0; i < count; ++i) sizes.add(record_size(resbuf_record(instance, i)), 1);
  const double q90 = sizes.ile(0.9f), q35 = sizes.ile(0.35f);
  if (q35 <= 0 || q90 / q35 > 1.5) return 1;  // mixed sizes: no page-wide comparison
  const double Mb = sb / B, Mn = sn / N;
  double T = (u.line_count < 4 || static_cast<double>(count) / u.line_count > 4) ? 0.75 : 1.5;
  const double I = (hb + hn) / 2.0;
  // Type above 25 widens the tolerance: heights of 40 in both styles add 15 * 0.3 / 15 = 0.3, so
  // 0.75 becomes 1.05.
  if (I > 25 && abs(hb - hn) < 0.25 * I) T += (I - 25) * 0.3 / 15;
  for (int32_t k = 0; k < u.word_count; ++k) {
    const SPAN& word = u.words[k];
    const int32_t L = word.length();
    const double m = mean_stroke(instance, word);
    double sum = 0;
    int32_t J = 0;
    for (int32_t i = word.first; i <= word.last; ++i) {
      const OCR_CHAR_RECORD* r = resbuf_record(instance, i);
      // Commas, full stops and apostrophes are left out of m2, as their stroke can distort the
      // mean of a short word.
      if (r->text[0] == ',' || r->text[0] == '.' || r->text[0] == '\'') continue;
      sum += r->stroke_width;
      ++J;
    }
    const double m2 = J ? sum / J : 0.0;
    const bool is_bold = bold.word_on(word);
    // True only if a mark was skipped and at least half the word remains, as in four records of
    // which one is a full stop. Without a skipped mark m2 equals m and would add nothing.
    const bool mostly_letters = J < L && J >= L / 2;
    // Losing bold is the stricter case: a word of up to six records must come close to the plain
    // mean both with and without its marks. Gaining bold takes just one of the two.
    if (B < N && is_bold && fabs(m - Mn) < T && (L > 6 || (mostly_letters && fabs(m2 - Mn) < T)))
      bold.set_word(word, false);
    else if (N < B && !is_bold && (fabs(m - Mb) < T || (L <= 6 && mostly_letters && fabs(m2 - Mb) < T)))
      bold.set_word(word, true);
  }
  return 1;
}

int bold_line_fill(const PAGE_UNITS& u, const STYLE_BIT& bold) {
  if (u.word_count <= 0) return 1;
  bool* styled = static_cast<bool*>(malloc(static_cast<size_t>(u.word_count) * sizeof(bool)));
  if (!styled) return 2;
  // A copy of the state before the filling, so a word made bold below does not help to fill the
  // next one.
  for (int32_t k = 0; k < u.word_count; ++k) styled[k] = bold.word_on(u.words[k]);
  for (int32_t l = 0; l < u.line_count; ++l) {
    const SPAN& line = u.lines[l];
    const int32_t W = line.length();
    int32_t K = 0;
    for (int32_t k = line.first; k <= line.last; ++k) K += styled[k];
    // The limit comes to 2W / 5 in whole numbers: a line of 7 words needs at least 2 bold ones,
    // and one that is already all bold is skipped.
    if (!(K < W && K >= (2 * (W - 1) + 2) / 5)) continue;
    for (int32_t k = line.first + 1; k < line.last; ++k) {
      if (styled[k]) continue;
      int32_t n = styled_neighbours(styled, line.first, line.last, k);
      // The line's end words are not filled. An inner word needs three bold words among the two on
      // each side, or both neighbours in a line of three.
      if (n > 2 || (n == 2 && W == 3)) bold.set_word(u.words[k], true);
    }
  }
  free(styled);
  return 1;
}

void italic_word_vote(sdk_instance* instance, PAGE_UNITS& u, const STYLE_BIT& italic) {
  for (int32_t w = 0; w < u.word_count; ++w) {
    const SPAN& word = u.words[w];
    bool any_stems = false;
    for (int32_t i = word.first; i <= word.last; ++i) any_stems |= resbuf_record(instance, i)->has_stems != 0;
    int32_t g = 0;
    // If the word has records with stems, only those vote; otherwise all do. A tie leaves the
    // flags alone for neighbour_step.
    for (int32_t i = word.first; i <= word.last; ++i)
      if (!any_stems || resbuf_record(instance, i)->has_stems) g += italic.on(i) ? 1 : -1;
    u.codes[w] = g >= 1 ? kYes : g <= -1 ? kNot : kUndecided;
    if (u.codes[w] != kUndecided) italic.set_word(word, u.codes[w] == kYes);
  }
}

int italic_line_step(sdk_instance* instance, const PAGE_UNITS& u, const STYLE_BIT& italic) {
  // The caller has already returned for a page without words, so a null from malloc here means
  // that memory ran out.
  const size_t n = static_cast<size_t>(u.word_count);
  bool* styled = static_cast<bool*>(malloc(n * sizeof(bool)));
  uint8_t* marked = static_cast<uint8_t*>(calloc(n, 1));
  if (!styled || !marked) {
    free(styled);
    free(marked);
    return 2;
  }
  for (int32_t k = 0; k < u.word_count; ++k) styled[k] = italic.word_on(u.words[k]);
  for (int32_t l = 0; l < u.line_count; ++l) {
    const SPAN& line = u.lines[l];
    int32_t italic_words = 0;
    for (int32_t k = line.first; k <= line.last; ++k) italic_words += styled[k];
    if (italic_words == 0) continue;
    bool later_rule = false;
    const int32_t W = line.length();
    // Three italic words out of five qualify; a line wholly italic or less than half italic does
    // not.
    const bool half_not_all = 2 * italic_words >= W && italic_words < W && W > 1;
    for (int32_t k = line.first; k <= line.last; ++k) {
      const SPAN& word = u.words[k];
      const int32_t length = word.length();
      int32_t overlaps = 0, gap_sum = 0;
      bool serif = false;
      for (int32_t i = word.first; i <= word.last; ++i) {
        const OCR_CHAR_RECORD* r = resbuf_record(instance, i);
        serif |= r->serif != 0;
        if (i == word.last) continue;
        const OCR_CHAR_RECORD* next = resbuf_record(instance, i + 1);
        if (r->right >= next->left) ++overlaps;
        gap_sum += next->left - r->right;
      }
      double G = length > 1 ? static_cast<double>(gap_sum) / (length - 1) : 0.0;
      // A gap of 100 fails the gap tests below, so overlapping boxes in a word with serifs are not
      // taken as a sign of slant.
      if (serif) G = 100;
      // Overlap alone suffices here: four records need at least 8 / 3 = 2 overlapping pairs and a
      // negative mean gap.
      if (length > 3 && G < 0 && overlaps >= (2 * length) / 3) {
        styled[k] = true;
        marked[k] = 1;
        continue;
      }
      if (styled[k]) continue;
      bool neighbour = (k > line.first && styled[k - 1]) || (k < line.last && styled[k + 1]);
      // Weaker overlap counts only beside an italic word. styled is updated as the loop runs, so a
      // word accepted here can support the next one.
      if (G <= 0 && 2 * overlaps >= length && neighbour) {
        styled[k] = true;
        marked[k] = 2;
        later_rule = true;
        continue;
      }
      if (half_not_all && k < line.last) {
        int32_t around = styled_neighbours(styled, line.first, line.last, k);
        if (around > 2 || (around == 2 && W == 3) || (around == 2 && G <= 1 && 4 * overlaps >= length)) {
          styled[k] = true;
          marked[k] = 3;
          later_rule = true;
        }
      }
    }
    // Flags are written only if a neighbour-based rule fired in this line; words marked by overlap
    // alone are then written with the rest.
    if (later_rule)
      for (int32_t k = line.first; k <= line.last; ++k)
        if (marked[k]) italic.set_word(u.words[k], true);
  }
  free(styled);
  free(marked);
  return 1;
}
}  // namespace

int page_bold_pass(sdk_instance* instance) {
  if (!instance || instance->page_word_count <= 0) return 1;
  PAGE_UNITS units;
  int status = find_units(instance, &units);
  // Out of memory comes back as 2; the tables already allocated are freed when units goes out of
  // scope.
  if (status != 1 || units.word_count == 0) return status;
  STYLE_BIT bold{instance, 0x01};
  bold_word_vote(instance, units, bold);
  neighbour_step(units, bold);
  bold_line_step(instance, units, bold);
  status = bold_page_step(instance, units, bold);
  if (status != 1) return status;
  return bold_line_fill(units, bold);
}

int page_italic_pass(sdk_instance* instance) {
  if (!instance || instance->page_word_count <= 0) return 1;
  PAGE_UNITS units;
  int status = find_units(instance, &units);
  if (status != 1 || units.word_count == 0) return status;
  STYLE_BIT italic{instance, 0x02};
  italic_word_vote(instance, units, italic);
  neighbour_step(units, italic);
  return italic_line_step(instance, units, italic);
}

// Bold and italic use separate bits and separate tables, so neither pass reads the other's result;
// a failure in bold skips italic.
int page_font_attribute_pass(sdk_instance* instance) {
  int status = page_bold_pass(instance);
  return status == 1 ? page_italic_pass(instance) : status;
}
