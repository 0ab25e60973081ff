/*
 * Corrects records already in the result buffer, working in place on ids, texts and alternatives.
 * kana_script_fix replaces a character whose script class differs from both neighbours;
 * kana_size_variant_fix estimates a full character size for the page, refines it per line and
 * picks a size form by it. cyrillic_case_fix_page turns capitals that are too low into their small
 * twins, first by the record's own measures and then by the typical heights of its block. Records
 * whose id is -1 or kResultNoCharId are never changed.
 */
#include "ccmain/page_record_fixes.h"

#include <math.h>
#include <string.h>

#include <algorithm>

#include "Engine/sdk_instance.h"
#include "ccstruct/statistics.h"
#include "ccutil/char_code_set.h"
#include "ccutil/result_buffer.h"

namespace {
// Ids of the Japanese data that the size rules name.
constexpr int32_t kSmallTsuGroup = 654;
constexpr int32_t kGroupWide = 1088;
constexpr int32_t kGroupNarrow = 455;
constexpr int32_t kGroupReplacement = 24037;
constexpr int kSizeRepeatLimit = 64;  // the refinement settles long before

bool valid_id(int32_t id) { return id != -1 && id != kResultNoCharId; }

int32_t record_count(sdk_instance* instance) {
  OCR_RESULT_HEADER* header = resbuf_header(instance);
  if (!header || header->count <= 0) return 0;
  // A count larger than the buffer's room is cut to it, so loops do not read past the last whole
  // record.
  int32_t capacity = (instance->result_buffer_size - kResultHeaderSize) / kResultRecordSize;
  return std::min<int32_t>(header->count, capacity);
}

bool line_end(const OCR_CHAR_RECORD* r) { return (r->flags & kResultLineEnd) != 0; }
int32_t record_size(const OCR_CHAR_RECORD* r) { return std::max(r->bottom - r->top, r->right - r->left); }

// Walks the lines: runs of records that end with a line-end record.
template <typename F>
void for_each_line(sdk_instance* instance, F f) {
  int32_t count = record_count(instance), first = 0;
  for (int32_t i = 0; i < count; ++i) {
    // Records after the last line-end record form no line, so f never sees them.
    if (!line_end(resbuf_record(instance, i))) continue;
    f(first, i);
    first = i + 1;
  }
}

uint8_t script_class(const sdk_engine& engine, int32_t id) {
  // Without a table, or outside its range, the class is 0, which matches neither class that
  // kana_script_fix looks for.
  if (!engine.script_class_table || id < 0 || id >= engine.script_table_size) return 0;
  return engine.script_class_table[id];
}

const int32_t* variants_of(const sdk_engine& engine, int32_t id) {
  if (!engine.size_variant_table || id < 0 || id >= engine.script_table_size) return nullptr;
  return engine.size_variant_table[id];
}

bool takes_part(const sdk_engine& engine, int32_t id) {
  if (id == kSmallTsuGroup || variants_of(engine, id)) return true;
  return engine.size_variant_flag && id >= 0 && id < engine.script_table_size && engine.size_variant_flag[id];
}

void set_text(char* field, const CHAR_CODE_SET* set, int32_t id) {
  // The whole field is cleared first so that nothing of a longer old text remains; an id without
  // text leaves it empty.
  memset(field, 0, kResultTextSize);
  const char* text = set ? set->id_to_unichar(id) : nullptr;
  if (!text) return;
  memcpy(field, text, static_cast<size_t>(utf8_fit_length(text, static_cast<int32_t>(strlen(text)), 15)));
}

void swap_text(char* a, char* b) {
  char held[kResultTextSize];
  memcpy(held, a, kResultTextSize);
  memcpy(a, b, kResultTextSize);
  memcpy(b, held, kResultTextSize);
}

bool capital_only(const CHAR_CODE_SET* set, int32_t id) {
  if (!set || id < 0 || id >= set->slot_count) return false;
  const CHAR_CODE_SLOT& s = set->slots[id];
  return s.is_alpha && s.is_upper && !s.is_lower;
}

bool small_letter(const CHAR_CODE_SET* set, int32_t id) {
  return set && id >= 0 && id < set->slot_count && set->slots[id].is_alpha && set->slots[id].is_lower;
}

// A capital becomes its small twin, taking an alternative's place when the
// twin is one of them.
void to_small_twin(OCR_CHAR_RECORD* r, const CHAR_CODE_SET* set) {
  int32_t e = r->char_id;
  // Indexes the slot without a check: callers must have passed the id through capital_only, which
  // tests the range.
  int32_t t = set->slots[e].other_case_id;
  if (t == -1 || t == e) return;
  for (int k = 0; k < 2; ++k) {
    // If the twin is already an alternative the two change places, so the same id does not stand
    // twice in the record.
    if (r->alt_id[k] != t) continue;
    r->char_id = t;
    r->alt_id[k] = e;
    set_text(r->alt_text[k], set, e);
    set_text(r->text, set, t);
    return;
  }
  r->char_id = t;
  set_text(r->text, set, t);
}

// Whole-number mean of the sizes in [low, high] over records first..last
// with valid ids (or all records); false when none.
template <typename KEEP>
bool mean_size(sdk_instance* instance, int32_t first, int32_t last, KEEP keep, int32_t* mean) {
  int64_t sum = 0, n = 0;
  for (int32_t i = first; i <= last; ++i) {
    const OCR_CHAR_RECORD* r = resbuf_record(instance, i);
    int32_t size = record_size(r);
    if (!keep(r, size)) continue;
    sum += size;
    ++n;
  }
  // Without a match *mean keeps its old value; line_full_size ignores the result and relies on
  // that to go on with T.
  if (n == 0) return false;
  *mean = static_cast<int32_t>(sum / n);
  return true;
}

// Full-size height of the characters of one line.
bool line_full_size(sdk_instance* instance, int32_t first, int32_t last, int32_t T, double* full) {
  // A line of one record is measured against half its own size, so it counts itself; longer lines
  // use half the page size, which leaves out small marks.
  int32_t u = last > first ? T / 2 : record_size(resbuf_record(instance, first)) / 2;
  int32_t t = T;
  mean_size(instance, first, last, [&](const OCR_CHAR_RECORD*, int32_t s) { return s >= u; }, &t);
  double pitch = 0;
  int32_t previous_small = -1, previous_large = -1;
  // Each round averages the sizes from t to 1.3 t, so t can only rise. Sizes 18, 20, 24 start at t
  // = 20: 20 and 24 give 22, their spread 4 exceeds 0.15 * 24 = 3.6, and the next round keeps 24
  // alone and stops.
  for (int round = 0; round < kSizeRepeatLimit; ++round) {
    int64_t sum = 0, n = 0, centre_sum = 0, centre_n = 0;
    int32_t smallest = 0, largest = 0;
    const int32_t high = static_cast<int32_t>(t * 1.3);
    for (int32_t i = first; i <= last; ++i) {
      const OCR_CHAR_RECORD* r = resbuf_record(instance, i);
      int32_t size = record_size(r);
      if (size < t || size > high) continue;
      if (n == 0 || size < smallest) smallest = size;
      if (n == 0 || size > largest) largest = size;
      sum += size;
      ++n;
      if (i > first) {
        const OCR_CHAR_RECORD* p = resbuf_record(instance, i - 1);
        // Left plus right is a doubled centre, hence the 2.0 in the division below: boxes 0..20
        // and 24..44 give 68 - 20 = 48, a pitch of 24.
        centre_sum += (r->left + r->right) - (p->left + p->right);
        ++centre_n;
      }
    }
    if (n == 0) break;
    t = static_cast<int32_t>(sum / n);
    pitch = centre_n ? static_cast<double>(centre_sum) / (2.0 * centre_n) : 0.0;
    if (largest - smallest <= 0.15 * largest) break;
    // The same extremes as in the round before mean that no further narrowing is going on.
    if (smallest == previous_small && largest == previous_large) break;
    previous_small = smallest;
    previous_large = largest;
  }
  // The page size is used while the line's mean lies between half of it and all of it, otherwise
  // the line's own mean: T = 20 with t = 18 gives 22, with t = 22 it gives 24.
  const int32_t D = (T < t || t < T / 2) ? t * 10 / 9 : T * 10 / 9;
  if (D <= 0) return false;
  // Pitch per size chooses the formula. With T = 20, t = 22 and D = 24, a pitch of 24 gives 24, a
  // pitch of 30 (ratio 1.25) gives 24 * 10 / 9 = 26, and a pitch of 10 gives 42 * 10 / 18 = 23.
  const double E = pitch / D;
  if (E > 1.15)
    *full = D * 10 / 9;
  else if (E > 0.85)
    *full = (pitch + D) / 2;
  else
    *full = (T + t) * 10 / 18;
  return true;
}

bool in(int32_t id, std::initializer_list<int32_t> ids) { return std::find(ids.begin(), ids.end(), id) != ids.end(); }

// True when the box is small for this id against the full size F. L is the squared diagonal, so it
// is compared with multiples of F squared; F must be above 0, as it is divided by.
bool takes_small_form(int32_t G, const OCR_CHAR_RECORD* r, double F) {
  const double h = r->bottom - r->top, w = r->right - r->left, L = w * w + h * h, N = F;
  const double q = h / F > 0.8 ? 1.15 : 1.0;
  // Ids in this list are exempt from the plain height rule and depend on their own limits below.
  // For the others, F = 40 makes a height under 28 small.
  if (!in(G, {2513, 42, 142, 221, 455, 1088, 6, 140, 274, 616, 1034, 1867}) && h < 0.7 * N) return true;
  if (in(G, {455, 1088}) && L < 0.88 * N * N) return true;
  if (in(G, {877, 1206}) && L < 1.17 * N * N) return true;
  if ((in(G, {80, 326}) && h - 2 < 0.75 * N) || (in(G, {2513, 42}) && h < 0.55 * N) ||
      (in(G, {221, 142}) && L < F * F))
    return true;
  if ((in(G, {17, 111}) && L < 1.15 * N * N) || (in(G, {86, 478}) && L < 1.13 * N * N)) return true;
  if (in(G, {135, 411, 1701, 3354}) && L < q * N * N) return true;
  // For the last pair a low position counts as well as a small box: y grows downwards, so the
  // centre must lie less than 0.4 F above the baseline.
  if ((in(G, {359, 1942}) && L < q * N * N) || (in(G, {274, 1034}) && L < F * F) ||
      (in(G, {6, 1867}) && (L < 0.85 * N * N || 0.4 * N > r->baseline_deskewed - (r->bottom + r->top) / 2)))
    return true;
  if (in(G, {140, 616}) && sqrt(L) < 1.11 * N) return true;
  return in(G, {196, 1738}) && L < 1.35 * N * N;
}

void resolve_size_variant(const sdk_engine& engine, OCR_CHAR_RECORD* r, double F) {
  int32_t G = r->char_id;
  const double h = r->bottom - r->top, w = r->right - r->left;
  if (in(G, {kSmallTsuGroup, kGroupWide, kGroupNarrow})) {
    // With F = 40 a box 34 high and 30 wide is tall and not wide (0.88 < 1.3), so it leaves the
    // group's size choice. One 34 high and 50 wide goes on as kGroupWide, and one 28 high as
    // kGroupNarrow.
    if (h > 3 * F / 4 && h > 0 && w / h < 1.3) {
      if (G != kSmallTsuGroup) {
        r->char_id = -1;
        r->variant_id = kGroupReplacement;
      }
      return;
    }
    // Height alone decides which id's variants are looked up, whichever of the three was
    // recognised.
    G = h > 3 * F / 4 ? kGroupWide : kGroupNarrow;
  }
  const int32_t* variants = variants_of(engine, G);
  if (!variants) return;
  const int chosen = takes_small_form(G, r, F) ? 1 : 0;
  r->variant_id = variants[chosen];
  // Without a form in the chosen place the record keeps its char_id, and its variant alternatives
  // stay untouched.
  if (r->variant_id == -1) return;
  int k = 0;
  r->variant_alt_id[0] = r->variant_alt_id[1] = -1;
  // The first two remaining forms become alternatives: with {a, b, c, -1} and b chosen, they are a
  // and c.
  for (int v = 0; v < 4 && k < 2; ++v)
    if (v != chosen && variants[v] != -1) r->variant_alt_id[k++] = variants[v];
  r->char_id = -1;
}
}  // namespace

int kana_script_fix(sdk_instance* instance) {
  if (!instance || !instance->engine) return 1;
  const sdk_engine& engine = *instance->engine;
  for_each_line(instance, [&](int32_t first, int32_t last) {
    // The first and last record of a line lack a neighbour on one side and are not judged.
    for (int32_t i = first + 1; i < last; ++i) {
      OCR_CHAR_RECORD* r = resbuf_record(instance, i);
      int32_t p = resbuf_record(instance, i - 1)->char_id, q = r->char_id, n = resbuf_record(instance, i + 1)->char_id;
      if (!valid_id(p) || !valid_id(q) || !valid_id(n)) continue;
      uint8_t cp = script_class(engine, p), cq = script_class(engine, q), cn = script_class(engine, n);
      uint8_t wanted = 0;
      // Corrections count at once for the next record. Classes 1 3 1 3 1 become 1 1 1 3 1 first,
      // so the middle 1 is not mistaken for a stray between two 3s.
      if (cp == 1 && cq == 3 && cn == 1) wanted = 1;
      if (cp == 3 && cq == 1 && cn == 3) wanted = 3;
      if (!wanted) continue;
      for (int k = 0; k < 2; ++k) {
        int32_t alternative = r->alt_id[k];
        if (!valid_id(alternative) || script_class(engine, alternative) != wanted) continue;
        // Text and id move together, and the replaced character takes the alternative's place, so
        // nothing recognised is lost.
        swap_text(r->text, r->alt_text[k]);
        r->alt_id[k] = q;
        r->char_id = alternative;
        break;
      }
    }
  });
  return 1;
}

int kana_size_variant_fix(sdk_instance* instance) {
  if (!instance || !instance->engine) return 1;
  const sdk_engine& engine = *instance->engine;
  const int32_t count = record_count(instance);
  auto valid = [](const OCR_CHAR_RECORD* r, int32_t) { return valid_id(r->char_id); };
  int32_t m = 0;
  if (!mean_size(instance, 0, count - 1, valid, &m)) return 1;
  bool any = false;
  for (int32_t i = 0; i < count && !any; ++i) {
    const OCR_CHAR_RECORD* r = resbuf_record(instance, i);
    any = valid_id(r->char_id) && takes_part(engine, r->char_id);
  }
  if (!any) return 1;
  // Three means in turn shed outliers. Sizes 20, 20, 20, 4, 60 give 24; those from 12 up give 30;
  // those from 15 to 39 give T = 20.
  const int32_t s0 = m;
  int32_t e = s0 / 2, f = s0, T = s0;
  if (mean_size(instance, 0, count - 1, [&](const OCR_CHAR_RECORD* r, int32_t s) { return valid(r, s) && s >= e; }, &f))
    e = f / 2;
  else
    f = s0;
  const int32_t high = static_cast<int32_t>(f * 1.3);
  if (!mean_size(instance, 0, count - 1,
                 [&](const OCR_CHAR_RECORD* r, int32_t s) { return valid(r, s) && s >= e && s <= high; }, &T))
    T = s0;

  for_each_line(instance, [&](int32_t first, int32_t last) {
    bool line_takes_part = false;
    for (int32_t i = first; i <= last && !line_takes_part; ++i) {
      const OCR_CHAR_RECORD* r = resbuf_record(instance, i);
      line_takes_part = valid_id(r->char_id) && takes_part(engine, r->char_id);
    }
    double F = 0;
    // A full size of 0 would be a divisor in the size rules, so such a line is skipped, as is one
    // without a character that has size forms.
    if (!line_takes_part || !line_full_size(instance, first, last, T, &F) || F <= 0) return;
    for (int32_t i = first; i <= last; ++i) {
      OCR_CHAR_RECORD* r = resbuf_record(instance, i);
      if (valid_id(r->char_id)) resolve_size_variant(engine, r, F);
    }
  });
  return 1;
}

int cyrillic_case_fix_block(sdk_instance* instance, const CHAR_CODE_SET* charset, const HISTOGRAM& lower_heights,
                            const HISTOGRAM& upper_heights, int32_t first, int32_t last) {
  if (!instance || !charset) return 1;
  const double x = lower_heights.total() > 0 ? lower_heights.median() : 0.0;
  // Capitals lower than 1.15 times the small-letter median are kept out of the mean capital
  // height. With median 20 the limit is 23: three capitals of 28 and one of 30 give d = 114 / 4 =
  // 28, and one of 21 is ignored. Without usable capitals d stays 1.25 times the median, here 25.
  const int32_t i0 = static_cast<int32_t>(x * 1.15 + 0.5);
  int32_t d = static_cast<int32_t>(1.25 * x);
  if (upper_heights.total() > 0) {
    const int32_t top = upper_heights.max_bucket();
    if (top >= i0) {
      int64_t sum = 0, n = 0;
      for (int32_t v = std::max(i0, 0); v <= top; ++v) {
        int32_t c = upper_heights.pile_count(v);
        sum += static_cast<int64_t>(v) * c;
        n += c;
      }
      if (n > 0) d = static_cast<int32_t>(sum / n);
    }
  }
  // A block without small letters has x = 0 and nothing to compare its capitals with, so it stays
  // as it is.
  if (d <= 0 || x <= 0 || last < first) return 1;
  for (int32_t i = first; i <= last; ++i) {
    OCR_CHAR_RECORD* r = resbuf_record(instance, i);
    if (!r || !valid_id(r->char_id) || !capital_only(charset, r->char_id)) continue;
    const double h = r->bottom - r->top;
    bool nearer_small = fabs(h - d) > fabs(h - x);
    // Catches letters that reach below the baseline and so look tall. With x = 20, d = 28 and
    // baseline 100, a box from 78 to 104 is nearer to capital height, but its top is below 100 -
    // 24 = 76, so it becomes small.
    bool sits_low = r->baseline < r->bottom && r->top > r->baseline - (d + x) / 2;
    if (nearer_small || sits_low) to_small_twin(r, charset);
  }
  return 1;
}

int cyrillic_case_fix_page(sdk_instance* instance, const CHAR_CODE_SET* charset) {
  if (!instance || !charset) return 1;
  const int32_t count = record_count(instance);
  int32_t tallest = 0;
  for (int32_t i = 0; i < count; ++i) {
    OCR_CHAR_RECORD* r = resbuf_record(instance, i);
    tallest = std::max(tallest, r->bottom - r->top);
    if (!valid_id(r->char_id) || !capital_only(charset, r->char_id)) continue;
    const double h = r->bottom - r->top;
    // An x_height of 20 with ascender 8 asks for a height of at least 24; a block_measure of 20
    // asks for 23. Failing either one makes the letter small.
    if (r->x_height + 0.5 * r->ascender > h || 1.15 * r->block_measure > h) to_small_twin(r, charset);
  }
  // Filled only after the first round, so capitals it turned small now count among the small
  // letters. The range covers the tallest record.
  HISTOGRAM lower, upper;
  if (lower.init(0, tallest + 1) != 1 || upper.init(0, tallest + 1) != 1) return 2;
  int32_t run_first = 0;
  for (int32_t i = 0; i < count; ++i) {
    const OCR_CHAR_RECORD* r = resbuf_record(instance, i);
    if (valid_id(r->char_id)) {
      int32_t h = r->bottom - r->top;
      if (small_letter(charset, r->char_id))
        lower.add(h, 1);
      else if (capital_only(charset, r->char_id))
        upper.add(h, 1);
    }
    // The test for the last record comes first, so the record after it is never read.
    bool run_ends = i + 1 == count || resbuf_record(instance, i + 1)->block != r->block;
    if (!run_ends) continue;
    cyrillic_case_fix_block(instance, charset, lower, upper, run_first, i);
    lower.clear();
    upper.clear();
    run_first = i + 1;
  }
  return 1;
}
